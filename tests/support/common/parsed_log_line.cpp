/*
 * Cuts a log line at its commas into the fields the mask names, then checks the time, the tag and
 * the thread id. The destinations are collected first, in line order, so one loop does the cutting
 * for every mask. What lies behind the last cut is the message.
 */
#include "tests/support/common/parsed_log_line.h"

#include <iterator>
#include <vector>

namespace {

// Local time, milliseconds and UTC offset, as 2024-03-05 14:07:09.042 +0100.
bool IsTimeText(const std::wstring& text) {
    // A 9 stands for any digit and the + for either sign; other characters must match exactly.
    // Only the shape counts, so a month of 99 passes.
    static constexpr wchar_t kShape[] = L"9999-99-99 99:99:99.999 +9999";
    if (text.size() != std::size(kShape) - 1) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        const bool fits = kShape[i] == L'9'   ? c >= L'0' && c <= L'9'
                          : kShape[i] == L'+' ? c == L'+' || c == L'-'
                                              : c == kShape[i];
        if (!fits) {
            return false;
        }
    }
    return true;
}

bool IsLevelTag(const std::wstring& tag) {
    // The tags are padded to five characters, so INFO without its trailing space is refused.
    for (const wchar_t* known :
         {L"DEBUG", L"INFO ", L"WARN ", L"ERROR", L"CRTCL", L"NONE ", L"UNKNW"}) {
        if (tag == known) {
            return true;
        }
    }
    return false;
}

bool IsThreadId(const std::wstring& text) {
    // Ten digits are enough for 4294967295, the largest 32-bit value.
    return !text.empty() && text.size() <= 10 &&
           text.find_first_not_of(L"0123456789") == std::wstring::npos;
}

}  // namespace

std::optional<ParsedLogLine> ParseLogLine(const std::wstring& line, std::uint32_t lineFields) {
    ParsedLogLine parsed;
    std::wstring threadId;
    std::vector<std::wstring*> fields;
    if ((lineFields & LineTime) != 0) {
        fields.push_back(&parsed.time);
    }
    if ((lineFields & LineLevel) != 0) {
        fields.push_back(&parsed.tag);
    }
    if ((lineFields & LineUser) != 0) {
        fields.push_back(&parsed.domain);
        fields.push_back(&parsed.user);
    }
    if ((lineFields & LineThreadId) != 0) {
        fields.push_back(&threadId);
    }
    if ((lineFields & LineContext) != 0) {
        fields.push_back(&parsed.context);
    }
    size_t start = 0;
    // With level and thread id shown, "INFO ,42,a, b" gives the tag "INFO ", the id 42 and the
    // message "a, b".
    for (std::wstring* field : fields) {
        const size_t comma = line.find(L',', start);
        if (comma == std::wstring::npos) {
            return std::nullopt;
        }
        *field = line.substr(start, comma - start);
        start = comma + 1;
    }
    parsed.message = line.substr(start);
    if (((lineFields & LineTime) != 0 && !IsTimeText(parsed.time)) ||
        ((lineFields & LineLevel) != 0 && !IsLevelTag(parsed.tag)) ||
        ((lineFields & LineThreadId) != 0 && !IsThreadId(threadId))) {
        return std::nullopt;
    }
    // Empty here only when the mask leaves the id out, as IsThreadId refuses an empty one; the id
    // then stays 0.
    if (!threadId.empty()) {
        parsed.threadId = static_cast<std::uint32_t>(std::stoull(threadId));
    }
    return parsed;
}
