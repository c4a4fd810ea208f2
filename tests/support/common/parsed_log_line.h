// Reading a log line back into its parts: the one parser of the tests and the benchmark.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "logging/log_options.h"

struct ParsedLogLine {
    std::wstring time;  // empty, as the other fields, when the line does not show it
    std::wstring tag;   // without its comma
    std::wstring domain;
    std::wstring user;
    std::uint32_t threadId = 0;
    std::wstring context;
    std::wstring message;
};

// A line written with `lineFields` (by default every field) in its parts. Each field it shows
// ends at a comma, in the order time, tag, domain, user, thread id, context; the message, which
// may hold commas of its own, is the rest. Nothing when the line does not have that shape: the
// time text as 2024-03-05 14:07:09.042 +0100, a known level tag, a thread id of decimal digits,
// and a context without a comma.
std::optional<ParsedLogLine> ParseLogLine(const std::wstring& line,
                                          std::uint32_t lineFields = kAllLineFields);
