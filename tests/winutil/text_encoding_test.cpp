/*
 * Checks the conversions between UTF-16 and byte strings: UTF-8 there and back, strict refusal of
 * broken input with the output emptied, and a single-byte code page.
 */
#include "winutil/text_encoding.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// "Grüße €" and a character beyond the basic plane (U+1F50B), as UTF-16 and as UTF-8.
const std::wstring kWide = L"Gr\u00FC\u00DFe \u20AC \U0001F50B";
// The literal is split after \x9F because a hex escape takes in every hex digit that follows, and
// the letter e is one.
const std::string kUtf8 =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE2\x82\xAC \xF0\x9F\x94\x8B";

TEST(TextEncoding, Utf8RoundTripsEveryPlane) {
    EXPECT_EQ(Utf8ToWide(kUtf8), kWide);
    EXPECT_EQ(WideToUtf8(kWide), kUtf8);
    EXPECT_EQ(Utf8ToWide(""), L"");
    EXPECT_EQ(WideToUtf8(L""), "");
}

TEST(TextEncoding, StrictConversionRefusesMalformedInputAndLeavesTheOutputEmpty) {
    std::wstring text = L"old";
    // C3 opens a two-byte UTF-8 sequence, and here nothing follows it.
    EXPECT_EQ(MultiByteToWide("ab\xC3", CP_UTF8, true, text),
              static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(text, L"");
    std::string bytes = "old";
    // D800 is a high surrogate without its low half, so it has no valid UTF-8 form.
    EXPECT_EQ(WideToMultiByte(std::wstring(1, L'\xD800'), CP_UTF8, true, bytes),
              static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(bytes, "");
    // Without strict the malformed byte becomes the replacement character.
    EXPECT_EQ(MultiByteToWide("ab\xC3", CP_UTF8, false, text), 0u);
    EXPECT_EQ(text, L"ab\uFFFD");
}

TEST(TextEncoding, OtherCodePagesUseTheirOwnBytes) {
    std::string bytes;
    ASSERT_EQ(WideToMultiByte(L"\u00FC\u20AC", 1252, false, bytes), 0u);
    EXPECT_EQ(bytes, "\xFC\x80");
    std::wstring text;
    ASSERT_EQ(MultiByteToWide("\xFC\x80", 1252, true, text), 0u);
    EXPECT_EQ(text, L"\u00FC\u20AC");
}

}  // namespace
