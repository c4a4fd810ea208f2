// Opening the log file, and rotating it aside with pruning of old copies. Both are silent:
// they submit no entries and report failure only through an invalid handle.
#pragma once

#include <string>

#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

// Opens (creating it and its folder chain when needed) the log file for appending; an
// invalid handle on failure.
UniqueFileHandle OpenLogFile(const std::wstring& logPath);

// Closes `logFile`, renames the log to stem.<local time stamp>.ext, reopens the log path,
// prunes old copies to the three newest once more than four exist, and returns the reopened
// handle (invalid when the reopen failed).
UniqueFileHandle RotateLogFile(UniqueFileHandle logFile, const std::wstring& logPath);

// The rotation's stamp and clock, for tests.
namespace details {

// The 23-character stamp of a rotated copy, e.g. 2024-03-05 07-08-09-010.
std::wstring FormatRotationTimestamp(const SYSTEMTIME& localTime);

// The clock that stamps rotated copies, GetLocalTime unless a test put its own in place;
// null puts GetLocalTime back.
using RotationClock = void(WINAPI*)(LPSYSTEMTIME);
void SetRotationClock(RotationClock clock) noexcept;

}  // namespace details
