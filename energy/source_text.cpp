#include "energy/source_text.h"

#include <climits>
#include <string_view>

namespace {

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view utf16LeMark = "\xFF\xFE";

}  // namespace

DWORD DecodeSourceText(const std::string& bytes, std::wstring& text) {
    text.clear();
    std::string_view rest(bytes);
    if (rest.starts_with(utf16LeMark)) {
        rest.remove_prefix(utf16LeMark.size());
        if (rest.size() % 2 != 0) {
            return ERROR_NO_UNICODE_TRANSLATION;  // half a code unit at the end
        }
        text.resize(rest.size() / 2);
        for (size_t i = 0; i < text.size(); ++i) {
            const auto low = static_cast<unsigned char>(rest[2 * i]);
            const auto high = static_cast<unsigned char>(rest[2 * i + 1]);
            text[i] = static_cast<wchar_t>(low | (high << 8));
        }
        // Unpaired surrogates are caught when the page is encoded.
        return ERROR_SUCCESS;
    }
    if (rest.starts_with(utf8Mark)) {
        rest.remove_prefix(utf8Mark.size());
    }
    if (rest.empty()) {
        return ERROR_SUCCESS;
    }
    if (rest.size() > INT_MAX) {
        return ERROR_FILE_TOO_LARGE;
    }
    const int length = static_cast<int>(rest.size());
    const int needed =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, rest.data(), length, nullptr, 0);
    if (needed == 0) {
        return ::GetLastError();
    }
    text.resize(static_cast<size_t>(needed));
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, rest.data(), length, text.data(),
                              needed) == 0) {
        const DWORD error = ::GetLastError();
        text.clear();
        return error;
    }
    return ERROR_SUCCESS;
}

DWORD EncodeUtf8(const std::wstring& text, std::string& bytes) {
    bytes.clear();
    if (text.empty()) {
        return ERROR_SUCCESS;
    }
    if (text.size() > INT_MAX / 3) {
        return ERROR_FILE_TOO_LARGE;
    }
    const int length = static_cast<int>(text.size());
    const int needed = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length,
                                             nullptr, 0, nullptr, nullptr);
    if (needed == 0) {
        return ::GetLastError();
    }
    bytes.resize(static_cast<size_t>(needed));
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, bytes.data(),
                              needed, nullptr, nullptr) == 0) {
        const DWORD error = ::GetLastError();
        bytes.clear();
        return error;
    }
    return ERROR_SUCCESS;
}
