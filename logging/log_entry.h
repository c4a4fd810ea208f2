// One submitted message with the data captured for it.
#pragma once

#include <cstdint>
#include <string>

#include "logging/log_level.h"
#include "logging/log_options.h"
#include "winutil/windows_api.h"

struct LogEntry {
    LogEntry() = default;
    LogEntry(const LogEntry&) = delete;
    LogEntry& operator=(const LogEntry&) = delete;
    // Releases the SID copy, which came from the C runtime heap.
    ~LogEntry();

    // NOLINTBEGIN(readability-identifier-naming): fields named as documented, read by name
    std::wstring Message;
    std::wstring UserName;
    std::wstring UserDomain;
    std::wstring Context;
    std::uint32_t ThreadId = 0;
    FILETIME Time{};  // UTC; zero when not captured
    LogLevel Level = LogLevel::Info;
    std::uint32_t Outputs = UseDefaultOutputs;
    PSID Sid = nullptr;  // owned; from calloc
    // NOLINTEND(readability-identifier-naming)
};
