// A FILETIME as the one 64-bit count that its two halves hold: ticks of 100 nanoseconds
// since 1601-01-01, the form in which times are compared and subtracted.
#pragma once

#include <cstdint>

#include "winutil/windows_api.h"

constexpr std::uint64_t FileTimeToTicks(const FILETIME& time) noexcept {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

constexpr FILETIME TicksToFileTime(std::uint64_t ticks) noexcept {
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}
