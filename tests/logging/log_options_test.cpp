/*
 * Pins the log options in two steps: compile-time checks fix the integer types, then one test
 * walks a table of named values and compares each with the number written beside it.
 */
#include "logging/log_options.h"

#include <cstdint>
#include <type_traits>

#include <gtest/gtest.h>

#include "logging/log_level.h"

namespace {

// The settings are plain numbers to whoever sets them in code, and LineFields and
// DefaultOutputs are combined with numbers as well as names, so every value is fixed.
static_assert(std::is_same_v<std::underlying_type_t<LogLevel>, std::int32_t>);
static_assert(std::is_same_v<decltype(LineTime), const std::uint32_t>);
static_assert(std::is_same_v<decltype(OutputConsole), const std::uint32_t>);
// Unsigned matters for this flag: 0x80000000 sets the top bit, which would make a 32-bit signed
// number negative.
static_assert(std::is_same_v<decltype(UseDefaultOutputs), const std::uint32_t>);

struct ValueCase {
    const char* name;
    // 64 bits hold both signed levels and unsigned flags unchanged: 0xFFFFFFFF stays 4294967295
    // here instead of turning into -1.
    std::int64_t value;
    std::int64_t expected;
};

// Converts through the underlying type, so that a level can stand in the same table as the flags.
std::int64_t Number(LogLevel level) {
    return static_cast<std::underlying_type_t<LogLevel>>(level);
}

TEST(LogOptions, BitsAndLevelsHaveTheirFixedNumbers) {
    const ValueCase cases[] = {
        {"LineTime", LineTime, 0x01},
        {"LineThreadId", LineThreadId, 0x02},
        {"LineUser", LineUser, 0x04},
        {"LineLevel", LineLevel, 0x08},
        {"LineContext", LineContext, 0x10},
        {"OutputConsole", OutputConsole, 0x01},
        {"OutputFile", OutputFile, 0x02},
        {"OutputEventLog", OutputEventLog, 0x04},
        {"kAllLineFields", kAllLineFields, 0xFFFFFFFF},
        {"UseDefaultOutputs", UseDefaultOutputs, 0x80000000},
        {"LogLevel::Debug", Number(LogLevel::Debug), 0},
        {"LogLevel::Info", Number(LogLevel::Info), 1},
        {"LogLevel::Warning", Number(LogLevel::Warning), 2},
        {"LogLevel::Error", Number(LogLevel::Error), 3},
        {"LogLevel::Critical", Number(LogLevel::Critical), 4},
        {"LogLevel::None", Number(LogLevel::None), 5},
    };
    for (const ValueCase& c : cases) {
        // Names the row in a failure, which would otherwise show two bare numbers.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
}

}  // namespace
