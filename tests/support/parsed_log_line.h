// Reading a log line written with every field on back into its parts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct ParsedLogLine {
    std::wstring time;
    std::wstring tag;  // without its comma
    std::wstring domain;
    std::wstring user;
    std::uint32_t threadId = 0;
    std::wstring context;
    std::wstring message;
};

// The time text: local time, milliseconds and UTC offset, as 2024-03-05 14:07:09.042 +0100.
inline bool IsTimeText(const std::wstring& text) {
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

inline bool IsLevelTag(const std::wstring& tag) {
    for (const wchar_t* known :
         {L"DEBUG", L"INFO ", L"WARN ", L"ERROR", L"CRTCL", L"NONE ", L"UNKNW"}) {
        if (tag == known) {
            return true;
        }
    }
    return false;
}

// Time, tag, domain, user, thread id and context each end at a comma; the message, which may
// hold commas of its own, is the rest. Nothing when the line does not have that shape (the
// context must hold no comma).
inline std::optional<ParsedLogLine> ParseLogLine(const std::wstring& line) {
    ParsedLogLine parsed;
    std::wstring threadId;
    std::wstring* fields[] = {&parsed.time, &parsed.tag, &parsed.domain,
                              &parsed.user, &threadId,   &parsed.context};
    size_t start = 0;
    for (std::wstring* field : fields) {
        const size_t comma = line.find(L',', start);
        if (comma == std::wstring::npos) {
            return std::nullopt;
        }
        *field = line.substr(start, comma - start);
        start = comma + 1;
    }
    parsed.message = line.substr(start);
    if (!IsTimeText(parsed.time) || !IsLevelTag(parsed.tag) || threadId.empty() ||
        threadId.size() > 10 || threadId.find_first_not_of(L"0123456789") != std::wstring::npos) {
        return std::nullopt;
    }
    parsed.threadId = static_cast<std::uint32_t>(std::stoull(threadId));
    return parsed;
}
