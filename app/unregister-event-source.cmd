@echo off
rem Removes the event source "energyconv" of the Application log, which
rem register-event-source.cmd made. Run it as an administrator. The tool keeps working
rem without it; an event viewer then shows its records without their text.
setlocal
set "key=HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\energyconv"

rem Either check fails unless the script runs elevated; net session also fails while the
rem Server service is stopped, so fltmc has the last word.
net session >nul 2>&1
if %ERRORLEVEL% equ 0 goto elevated
fltmc >nul 2>&1
if %ERRORLEVEL% equ 0 goto elevated
echo unregister-event-source: not elevated; run this script as an administrator ("Run as administrator"). Nothing was removed. 1>&2
exit /b 5

:elevated
reg query "%key%" >nul 2>&1
if %ERRORLEVEL% neq 0 goto absent
reg delete "%key%" /f >nul
if %ERRORLEVEL% neq 0 goto failed
echo unregister-event-source: removed %key%
exit /b 0

:absent
echo unregister-event-source: %key% does not exist; nothing to remove
exit /b 0

:failed
echo unregister-event-source: reg could not delete %key% (see above) 1>&2
exit /b 1
