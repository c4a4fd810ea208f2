// Severities of log entries. Any 32-bit value may be submitted; greater is more severe.
#pragma once

#include <cstdint>

enum class LogLevel : std::int32_t {
    Debug = 0,
    Info = 1,
    Warning = 2,
    Error = 3,
    Critical = 4,
    None = 5,
};
