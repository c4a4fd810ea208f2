/*
 * Converts text in two passes through the Windows API: a call without an output buffer measures
 * the result, the string is resized to fit, and a second call fills it. The two UTF-8 wrappers at
 * the end run this non-strictly and drop the error code.
 */
#include "winutil/text_encoding.h"

#include <climits>

DWORD MultiByteToWide(std::string_view bytes, UINT codePage, bool strict, std::wstring& text) {
    text.clear();
    // The API rejects a length of 0 as an invalid parameter, so empty input has to succeed here.
    if (bytes.empty()) {
        return ERROR_SUCCESS;
    }
    if (bytes.size() > INT_MAX) {
        return ERROR_FILE_TOO_LARGE;
    }
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const int length = static_cast<int>(bytes.size());
    const int needed = ::MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
    if (needed == 0) {
        return ::GetLastError();
    }
    // The explicit input length means no terminator is counted, so `needed` is exactly the text's
    // size.
    text.resize(static_cast<size_t>(needed));
    if (::MultiByteToWideChar(codePage, flags, bytes.data(), length, text.data(), needed) == 0) {
        const DWORD error = ::GetLastError();
        text.clear();
        return error;
    }
    return ERROR_SUCCESS;
}

DWORD WideToMultiByte(std::wstring_view text, UINT codePage, bool strict, std::string& bytes) {
    bytes.clear();
    if (text.empty()) {
        return ERROR_SUCCESS;
    }
    // Up to three bytes per UTF-16 code unit in UTF-8; more than an int can count is refused.
    if (text.size() > INT_MAX / 3) {
        // The limit is 715,827,882 units; tripled, that is 2,147,483,646, just within an int.
        return ERROR_FILE_TOO_LARGE;
    }
    // Most other code pages fail with ERROR_INVALID_FLAGS when given this flag.
    const DWORD flags = strict && codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0;
    const int length = static_cast<int>(text.size());
    const int needed =
        ::WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed == 0) {
        return ::GetLastError();
    }
    bytes.resize(static_cast<size_t>(needed));
    if (::WideCharToMultiByte(codePage, flags, text.data(), length, bytes.data(), needed, nullptr,
                              nullptr) == 0) {
        const DWORD error = ::GetLastError();
        bytes.clear();
        return error;
    }
    return ERROR_SUCCESS;
}

std::wstring Utf8ToWide(std::string_view bytes) {
    std::wstring text;
    // A failed conversion, such as oversized input, yields an empty string.
    MultiByteToWide(bytes, CP_UTF8, /*strict=*/false, text);
    return text;
}

std::string WideToUtf8(std::wstring_view text) {
    std::string bytes;
    WideToMultiByte(text, CP_UTF8, /*strict=*/false, bytes);
    return bytes;
}
