// The log file's rules: opening it, appending one line, and rotating it aside with pruning of
// old copies. All of it is silent: it submits no entries and reports failure only through an
// invalid handle or a line that is not written.
#pragma once

#include <cstdint>
#include <string>

#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

// Append access and nothing that would let a write land anywhere but the end: other
// processes share the file for writing, and on an append-only handle each write goes to the
// end of the file as one step, so two writers cannot overwrite each other's lines.
// FILE_READ_ATTRIBUTES is for the size query.
inline constexpr DWORD kLogFileAccess = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
inline constexpr DWORD kLogFileSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Appends one formatted line (its CR LF included) to the log at `logPath`: opens the file,
// rotates it first when it is larger than `maxLogFileSize`, writes the byte-order mark into
// an empty file, and writes the line in one call. A line that cannot be written is dropped.
// Before the process's first line in a log, and after a write of its own came up short, the
// log's last bytes are read: one that does not end with CR LF (the fragment of a line cut
// short) gets a CR LF ahead of the line, in the same write. A log of odd length (cut inside a
// UTF-16 unit) gets one zero byte ahead of that CR LF, whatever this process knows of it.
// Takes no lock of the Logger's: it may run while the file does not answer for a long time.
void AppendLogLine(const std::wstring& line, const std::wstring& logPath,
                   std::uint32_t maxLogFileSize);

// Opens (creating it and its folder chain when needed) the log file for appending; an
// invalid handle on failure.
UniqueFileHandle OpenLogFile(const std::wstring& logPath);

// Closes `logFile`, renames the log to its stamped copy (rotated_copy_names.h) when the file
// at the log path is still larger than `maxLogFileSize` (exactly that file, never one that
// another process put there meanwhile, and never over an existing copy), reopens the log
// path, prunes old copies to the three newest once more than four exist, and returns the
// reopened handle (invalid when the reopen failed).
UniqueFileHandle RotateLogFile(UniqueFileHandle logFile, const std::wstring& logPath,
                               std::uint32_t maxLogFileSize);

// The rotation's clock and the log file's write call, for tests.
namespace details {

// The clock that stamps rotated copies, GetLocalTime unless a test put its own in place;
// null puts GetLocalTime back.
using RotationClock = void(WINAPI*)(LPSYSTEMTIME);
void SetRotationClock(RotationClock clock) noexcept;

// The call that writes the byte-order mark and the lines into the log, WriteFile unless a
// test put its own in place; null puts WriteFile back.
using LogWriteFunction = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
void SetLogWriteFunction(LogWriteFunction function) noexcept;

}  // namespace details
