@echo off
rem Registers energyconv.exe, which lies beside this file, as the message file of the event
rem source "energyconv" in the Application log, so that an event viewer shows the text of the
rem tool's records. Run it as an administrator, and again after the folder has moved.
setlocal
set "key=HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\energyconv"
set "exe=%~dp0energyconv.exe"

rem Either check fails unless the script runs elevated; net session also fails while the
rem Server service is stopped, so fltmc has the last word.
net session >nul 2>&1
if %ERRORLEVEL% equ 0 goto elevated
fltmc >nul 2>&1
if %ERRORLEVEL% equ 0 goto elevated
echo register-event-source: not elevated; run this script as an administrator ("Run as administrator"). Nothing was registered. 1>&2
exit /b 5

:elevated
if not exist "%exe%" goto missing
reg add "%key%" /v EventMessageFile /t REG_EXPAND_SZ /d "%exe%" /f >nul
if %ERRORLEVEL% neq 0 goto failed
reg add "%key%" /v TypesSupported /t REG_DWORD /d 7 /f >nul
if %ERRORLEVEL% neq 0 goto failed
echo register-event-source: "%exe%" is the message file of %key%
exit /b 0

:missing
echo register-event-source: "%exe%" not found; keep this script beside energyconv.exe. 1>&2
exit /b 2

:failed
echo register-event-source: reg could not write %key% (see above) 1>&2
exit /b 1
