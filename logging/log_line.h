// The log file line and its time text.
#pragma once

#include <cstdint>
#include <string>

#include "logging/log_entry.h"
#include "winutil/windows_api.h"

// The whole file line of an entry for the given LineFields bits, CR LF included.
std::wstring FormatLogLine(const LogEntry& entry, std::uint32_t lineFields);

// Local time text with the UTC offset, e.g. 2024-03-05 14:07:09.042 +0100. A zero time
// stands for now.
std::wstring GetTimestampString(FILETIME utcTime);

// The pieces of the line that tests check on their own.
namespace details {

// The six-character tag of a level, its comma included ("UNKNW," for out-of-range levels).
const wchar_t* GetLevelTag(LogLevel level) noexcept;

// The pure part of the time text: local calendar fields and the offset in, text out.
std::wstring FormatTimestamp(const SYSTEMTIME& localTime, bool aheadOfUtc, unsigned offsetHours,
                             unsigned offsetMinutes);

}  // namespace details
