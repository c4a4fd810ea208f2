// The entry that every part of the benchmark submits: the tool's own last message.
#pragma once

#include <string_view>

#include "logging/log_level.h"

inline constexpr LogLevel kSampleLevel = LogLevel::Info;
inline constexpr std::wstring_view kSampleContext = L"main";
inline constexpr std::wstring_view kSampleMessage = L"Finished successfully";
// The same text for loggers that take narrow text.
inline constexpr std::string_view kSampleContextNarrow = "main";
inline constexpr std::string_view kSampleMessageNarrow = "Finished successfully";
