#include "logging/console_output.h"

#include <locale.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/common/function_in_place.h"

namespace {

TEST(ConsoleBytes, AreTheBytesTheRuntimesTextModeWroteForAsciiText) {
    // Each line feed, a lone one or one after a CR, gets a CR before it; so does the line's end.
    EXPECT_EQ(details::ConsoleBytes(L"a\nb\r\nc", 1252), "a\r\nb\r\r\nc\r\n");
    EXPECT_EQ(details::ConsoleBytes(L"", 1252), "\r\n");
    EXPECT_EQ(details::ConsoleBytes(L" %1 %s\t", CP_UTF8), " %1 %s\t\r\n");
}

TEST(ConsoleBytes, KeepWhatTheCodePageHasAndReplaceTheRestOnly) {
    // U+00E9 and the euro sign are in 1252; CJK, the check mark and a pair beyond the BMP are
    // not, and the text goes on behind them.
    const std::wstring text = L"\x00E9 \x540D \x2713 \xD83D\xDCC4 \x20AC end";
    const std::string bytes = details::ConsoleBytes(text, 1252);
    EXPECT_TRUE(bytes.starts_with("\xE9 ?")) << testing::PrintToString(bytes);
    EXPECT_NE(bytes.find(" \x80 end\r\n"), std::string::npos) << testing::PrintToString(bytes);
    EXPECT_EQ(details::ConsoleBytes(text, CP_UTF8),
              "\xC3\xA9 \xE5\x90\x8D \xE2\x9C\x93 \xF0\x9F\x93\x84 \xE2\x82\xAC end\r\n");
}

TEST(ConsoleCodePage, IsTheSelectedLocalesOrLatin1InTheCLocale) {
    const std::wstring saved = _wsetlocale(LC_ALL, nullptr);
    ASSERT_NE(_wsetlocale(LC_ALL, L"C"), nullptr);
    EXPECT_EQ(details::ConsoleCodePage(), 28591u);
    // What the runtime's "C" locale wrote of each character up to U+00FF: its own byte.
    EXPECT_EQ(details::ConsoleBytes(L"\x00E9\x00FF\x540D", details::ConsoleCodePage()),
              "\xE9\xFF?\r\n");
    ASSERT_NE(_wsetlocale(LC_ALL, L""), nullptr);
    EXPECT_EQ(details::ConsoleCodePage(), ___lc_codepage_func());
    EXPECT_NE(details::ConsoleCodePage(), 0u);
    _wsetlocale(LC_ALL, saved.c_str());
}

// The console step's calls in place of the system's: what each write was given is recorded,
// and a redirected stream takes at most `takenPerWrite` bytes of each write.
std::string redirectedBytes;
std::vector<std::wstring> consoleWrites;
DWORD takenPerWrite = 0;
bool isConsole = false;

BOOL WINAPI RecordedConsoleMode(HANDLE, LPDWORD mode) {
    *mode = ENABLE_PROCESSED_OUTPUT;
    return isConsole ? TRUE : FALSE;
}

BOOL WINAPI RecordedWriteConsole(HANDLE, const VOID* text, DWORD units, LPDWORD written, LPVOID) {
    consoleWrites.emplace_back(static_cast<const wchar_t*>(text), units);
    *written = units;
    return TRUE;
}

BOOL WINAPI RecordedWriteFile(HANDLE, LPCVOID data, DWORD bytes, LPDWORD written, LPOVERLAPPED) {
    *written = std::min(bytes, takenPerWrite);
    redirectedBytes.append(static_cast<const char*>(data), *written);
    return TRUE;
}

constexpr details::ConsoleCalls kRecordedCalls{&RecordedConsoleMode, &RecordedWriteConsole,
                                               &RecordedWriteFile};

class RecordedConsole : public testing::Test {
  protected:
    RecordedConsole() {
        redirectedBytes.clear();
        consoleWrites.clear();
    }
    const FunctionInPlace<const details::ConsoleCalls*> calls_{&details::SetConsoleCalls,
                                                               &kRecordedCalls};
};

TEST_F(RecordedConsole, ARedirectedStreamThatTakesPartOfEachWriteGetsTheRestInOrder) {
    isConsole = false;
    const std::wstring message = L"a line of text\nand another";
    const std::string expected = details::ConsoleBytes(message, details::ConsoleCodePage());
    for (const DWORD taken : {1u, 3u, 1000u}) {
        SCOPED_TRACE(testing::Message() << taken << " bytes taken per write");
        redirectedBytes.clear();
        takenPerWrite = taken;
        WriteConsoleLine(STD_OUTPUT_HANDLE, message);
        EXPECT_EQ(redirectedBytes, expected);
    }
}

TEST_F(RecordedConsole, ARealConsoleGetsEachMessageOnALineOfItsOwn) {
    isConsole = true;
    WriteConsoleLine(STD_OUTPUT_HANDLE, L"first");
    WriteConsoleLine(STD_ERROR_HANDLE, L"second \x540D");
    EXPECT_EQ(consoleWrites, (std::vector<std::wstring>{L"first\n", L"second \x540D\n"}));
    EXPECT_EQ(redirectedBytes, "");
}

}  // namespace
