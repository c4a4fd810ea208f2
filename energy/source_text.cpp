/*
 * Converts between a dossier's bytes and UTF-16 text. The leading bytes pick the decoder, and
 * UTF-8 goes through the strict conversion helpers in both directions.
 */
#include "energy/source_text.h"

#include <string_view>

#include "winutil/text_encoding.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

}  // namespace

DWORD DecodeSourceText(const std::string& bytes, std::wstring& text) {
    text.clear();
    std::string_view rest(bytes);
    // Tested first without risk of a mix-up, since 0xFF never occurs in valid UTF-8. A file
    // holding only this mark decodes to empty text.
    if (rest.starts_with(kUtf16LeMark)) {
        rest.remove_prefix(kUtf16LeMark.size());
        if (rest.size() % 2 != 0) {
            return ERROR_NO_UNICODE_TRANSLATION;  // half a code unit at the end
        }
        text.resize(rest.size() / 2);
        for (size_t i = 0; i < text.size(); ++i) {
            // Unsigned, so a byte above 0x7F is not sign-extended into the high half: AC 20 gives
            // 0x20AC.
            const auto low = static_cast<unsigned char>(rest[2 * i]);
            const auto high = static_cast<unsigned char>(rest[2 * i + 1]);
            text[i] = static_cast<wchar_t>(low | (high << 8));
        }
        // Unpaired surrogates are caught when the page is encoded.
        return ERROR_SUCCESS;
    }
    if (rest.starts_with(kUtf8Mark)) {
        rest.remove_prefix(kUtf8Mark.size());
    }
    return MultiByteToWide(rest, CP_UTF8, /*strict=*/true, text);
}

DWORD EncodeUtf8(const std::wstring& text, std::string& bytes) {
    return WideToMultiByte(text, CP_UTF8, /*strict=*/true, bytes);
}
