// Bit sets of the logger: the optional line fields and the outputs.
#pragma once

#include <cstdint>

// What an entry captures when it is submitted and what its file line shows.
// NOLINTBEGIN(readability-identifier-naming): option values named as documented
inline constexpr std::uint32_t LineTime = 0x01;
inline constexpr std::uint32_t LineThreadId = 0x02;
inline constexpr std::uint32_t LineUser = 0x04;
inline constexpr std::uint32_t LineLevel = 0x08;
inline constexpr std::uint32_t LineContext = 0x10;
// NOLINTEND(readability-identifier-naming)
// Every bit set, the logger's default: each field above is on, and the bits without a field
// do nothing.
inline constexpr std::uint32_t kAllLineFields = 0xFFFFFFFF;

// Where an entry goes.
// NOLINTBEGIN(readability-identifier-naming): option values named as documented
inline constexpr std::uint32_t OutputConsole = 0x01;
inline constexpr std::uint32_t OutputFile = 0x02;
inline constexpr std::uint32_t OutputEventLog = 0x04;

// Entry marker: use the logger's DefaultOutputs as they are when the entry is written.
inline constexpr std::uint32_t UseDefaultOutputs = 0x80000000;
// NOLINTEND(readability-identifier-naming)
