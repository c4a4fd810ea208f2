// A log's rotated copies beside it, by the rotation's own naming rule
// (logging/rotated_copy_names.h): those there listed, and copies of a chosen time and age made.
#pragma once

#include <string>
#include <vector>

#include "winutil/windows_api.h"

// The names of the rotated copies of the log at `logPath` beside it (what the rotation's search
// pattern finds), sorted, which is oldest first: their stamps sort as the times do.
std::vector<std::wstring> RotatedCopies(const std::wstring& logPath);

// A rotation's local time for tests, each field of its stamp different from the others, so
// that a field out of place shows: 2024-03-05 07-08-09-010 (a Tuesday).
inline constexpr SYSTEMTIME kSampleRotationTime{.wYear = 2024,
                                                .wMonth = 3,
                                                .wDayOfWeek = 2,
                                                .wDay = 5,
                                                .wHour = 7,
                                                .wMinute = 8,
                                                .wSecond = 9,
                                                .wMilliseconds = 10};

// Writes `content` beside the log at `logPath` as the copy a rotation at `stamp` makes, last
// written `hoursAgo` hours ago, since its age counts; returns its name as RotatedCopies lists
// it, or empty when it cannot be written (GetLastError says why).
std::wstring WriteRotatedCopy(const std::wstring& logPath, const SYSTEMTIME& stamp, int hoursAgo,
                              const std::string& content);

// An older copy of the log, `hoursAgo` hours old and stamped with a time as long before a
// day long past: the older a copy, the earlier its stamp, as with real ones. Its name, or
// empty as above.
std::wstring WriteOlderCopy(const std::wstring& logPath, int hoursAgo,
                            const std::string& content = "an older copy");
