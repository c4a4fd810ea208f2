/*
 * Checks the conversions between FILETIME and a 64-bit tick count in both directions, first
 * against a date with a known count and then by splitting and rejoining chosen values.
 */
#include "winutil/file_time.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

TEST(FileTimeToTicks, ReadsTheHighHalfAboveTheLowOneAndTicksToFileTimeSplitsItBack) {
    // 1970-01-01 00:00 UTC, as the system converts it, is a well-known count.
    SYSTEMTIME unixEpoch{};
    unixEpoch.wYear = 1970;
    unixEpoch.wMonth = 1;
    unixEpoch.wDay = 1;
    FILETIME time{};
    ASSERT_TRUE(::SystemTimeToFileTime(&unixEpoch, &time));
    EXPECT_EQ(FileTimeToTicks(time), 116'444'736'000'000'000ULL);

    // The values sit on the edges of the 32-bit halves: 0xFFFFFFFF fills the low one and
    // 0x1'0000'0000 sets just the high one. In 0x89AB'CDEF'0123'4567 the halves differ, so
    // swapping them would show.
    for (const std::uint64_t ticks :
         {std::uint64_t{0}, std::uint64_t{0xFFFFFFFF}, std::uint64_t{0x1'0000'0000},
          std::uint64_t{0x89AB'CDEF'0123'4567}, ~std::uint64_t{0}}) {
        SCOPED_TRACE(ticks);
        const FILETIME converted = TicksToFileTime(ticks);
        EXPECT_EQ(converted.dwLowDateTime, static_cast<DWORD>(ticks & 0xFFFFFFFF));
        EXPECT_EQ(converted.dwHighDateTime, static_cast<DWORD>(ticks >> 32));
        EXPECT_EQ(FileTimeToTicks(converted), ticks);
    }
}

}  // namespace
