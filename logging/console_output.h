// The console step of an entry: its message and a line break on standard output or standard
// error, written straight to the standard handle so that no lock of the C runtime is held
// while a stream that nobody reads keeps the call waiting.
#pragma once

#include <string>
#include <string_view>

#include "winutil/windows_api.h"

// Writes `message` and a line break to the standard handle `stdHandle` (STD_OUTPUT_HANDLE or
// STD_ERROR_HANDLE). A real console gets the UTF-16 text itself; a file or a pipe gets the
// bytes of ConsoleBytes in the code page of ConsoleCodePage. Nothing is reported: a handle
// that is missing or takes nothing loses the line.
void WriteConsoleLine(DWORD stdHandle, const std::wstring& message);

// The pieces of a redirected stream's text and the console step's system calls, for tests.
namespace details {

// The code page in which the C runtime's wide output would reach a redirected stream: that of
// the locale the process selected, or Latin-1 (28591) in the "C" locale, whose conversion
// takes each character up to U+00FF as the byte of the same value.
UINT ConsoleCodePage() noexcept;

// `message` and a line break as bytes of `codePage`: characters that it cannot show become
// what WideCharToMultiByte makes of them, every other character stays, and each line feed
// becomes CR LF, as the runtime's text mode writes it.
std::string ConsoleBytes(std::wstring_view message, UINT codePage);

// The system calls of the console step: whether the handle is a real console
// (GetConsoleMode), the write to one (WriteConsoleW) and the write to a file or a pipe
// (WriteFile).
struct ConsoleCalls {
    BOOL(WINAPI* getConsoleMode)(HANDLE, LPDWORD);
    BOOL(WINAPI* writeConsole)(HANDLE, const VOID*, DWORD, LPDWORD, LPVOID);
    BOOL(WINAPI* writeFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
};

// Puts a test's own calls in place of the system's; null puts the system's back. The calls
// must outlive their use.
void SetConsoleCalls(const ConsoleCalls* calls) noexcept;

}  // namespace details
