#include "winutil/error_message.h"

#include <gtest/gtest.h>

#include "tests/support/wine_detect.h"
#include "winutil/unique_handle.h"

namespace {

TEST(GetAdsiErrorName, KnowsTheTableAndNothingElse) {
    EXPECT_EQ(GetAdsiErrorName(0x80005000), L"E_ADS_BAD_PATHNAME");
    EXPECT_EQ(GetAdsiErrorName(0x8000500A), L"E_ADS_PROPERTY_NOT_MODIFIED");
    EXPECT_EQ(GetAdsiErrorName(0x80005010), L"E_ADS_COLUMN_NOT_SET");
    EXPECT_EQ(GetAdsiErrorName(0x80005014), L"E_ADS_INVALID_FILTER");
    EXPECT_EQ(GetAdsiErrorName(0x80005011), L"");
    EXPECT_EQ(GetAdsiErrorName(0x80005013), L"");
    // The end row's code must not match.
    EXPECT_EQ(GetAdsiErrorName(0), L"");
}

struct SourceCase {
    DWORD code;
    MessageSource source;
};

class ChooseMessageSourceTest : public testing::TestWithParam<SourceCase> {};

TEST_P(ChooseMessageSourceTest, PicksTheTableForTheCode) {
    EXPECT_EQ(ChooseMessageSource(GetParam().code), GetParam().source)
        << std::hex << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(Boundaries, ChooseMessageSourceTest,
                         testing::Values(SourceCase{2, MessageSource::System},
                                         SourceCase{2099, MessageSource::System},
                                         SourceCase{2100, MessageSource::NetworkManagement},
                                         SourceCase{2500, MessageSource::NetworkManagement},
                                         SourceCase{2999, MessageSource::NetworkManagement},
                                         SourceCase{3000, MessageSource::System},
                                         SourceCase{0x80000700, MessageSource::PerformanceData},
                                         SourceCase{0xC0000B00, MessageSource::PerformanceData},
                                         SourceCase{0x800007D0, MessageSource::PerformanceData},
                                         SourceCase{0xC0000BB8, MessageSource::PerformanceData},
                                         SourceCase{0x800006FF, MessageSource::System},
                                         SourceCase{0xC0000A00, MessageSource::System},
                                         // The ADSI bits win over the PDH masks.
                                         SourceCase{0x80005000, MessageSource::AdsiNames},
                                         SourceCase{0x80005700, MessageSource::AdsiNames},
                                         SourceCase{0x8000FFFF, MessageSource::AdsiNames},
                                         SourceCase{0x80070705, MessageSource::PerformanceData},
                                         SourceCase{0x80070005, MessageSource::System},
                                         SourceCase{0x80004005, MessageSource::System}));

TEST(GetErrorMessage, AdsiCodesUseOnlyTheNameTable) {
    EXPECT_EQ(GetErrorMessage(0x80005000), L"E_ADS_BAD_PATHNAME");
    EXPECT_EQ(GetErrorMessage(0x80005014), L"E_ADS_INVALID_FILTER");
    EXPECT_EQ(GetErrorMessage(0x80005011), L"");
    // E_UNEXPECTED has a system text, but its bits send it to the name table alone.
    EXPECT_EQ(GetErrorMessage(0x8000FFFF), L"");
}

TEST(GetErrorMessage, GivesSystemTextWithoutTrailingLineFeed) {
    for (DWORD code : {DWORD{2}, DWORD{5}, DWORD{126}, DWORD{0x80070005}}) {
        const std::wstring text = GetErrorMessage(code);
        ASSERT_FALSE(text.empty()) << code;
        EXPECT_NE(text.back(), L'\n') << code;
    }
}

TEST(GetErrorMessage, KeepsTheCarriageReturnOfTheLineEnd) {
    // The system texts end in CR LF; only the LF goes.
    const std::wstring text = GetErrorMessage(ERROR_FILE_NOT_FOUND);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.back(), L'\r');
    EXPECT_EQ(text.find(L'\n'), std::wstring::npos);
}

TEST(GetErrorMessage, FallsBackToTheSystemTableForNetworkAndPerformanceCodes) {
    // Whether or not the message-table library loads, the system table still answers: the
    // HRESULT of ERROR_INVALID_PRINTER_NAME carries the PDH warning bits and has a system text.
    ASSERT_EQ(ChooseMessageSource(0x80070709), MessageSource::PerformanceData);
    EXPECT_FALSE(GetErrorMessage(0x80070709).empty());
    ASSERT_EQ(ChooseMessageSource(2102), MessageSource::NetworkManagement);
    EXPECT_NO_THROW(GetErrorMessage(2102));
}

// The text a message-table library of System32 holds for a code, without line-end trimming.
std::wstring TextFromTable(const wchar_t* library, DWORD code) {
    UniqueModule module(::LoadLibraryExW(library, nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!module) {
        return {};
    }
    wchar_t* buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                             FORMAT_MESSAGE_IGNORE_INSERTS,
                         module.get(), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    ::LocalFree(buffer);
    return text;
}

TEST(GetErrorMessage, NetworkAndPerformanceCodesGetTheTextOfTheirOwnTables) {
    if (RunningUnderWine()) {
        GTEST_SKIP() << "Wine has no netmsg.dll and no PDH message table";
    }
    const struct {
        const wchar_t* library;
        DWORD code;
    } cases[] = {
        {L"netmsg.dll", 2102},     // the workstation driver is not installed
        {L"pdh.dll", 0xC0000BB8},  // the object was not found
        {L"pdh.dll", 0x800007D0},  // the machine could not be reached
    };
    for (const auto& c : cases) {
        std::wstring expected = TextFromTable(c.library, c.code);
        ASSERT_FALSE(expected.empty()) << c.code;
        while (!expected.empty() && expected.back() == L'\n') {
            expected.pop_back();
        }
        EXPECT_EQ(GetErrorMessage(c.code), expected) << c.code;
    }
}

TEST(GetErrorMessage, UnknownCodeGivesEmptyText) {
    EXPECT_EQ(GetErrorMessage(0x2FFFFFFF), L"");
    EXPECT_EQ(GetErrorMessage(123456), L"");
}

TEST(GetErrorMessage, LeavesInsertSequencesUnexpanded) {
    // ERROR_BAD_EXE_FORMAT names the program through %1.
    const std::wstring text = GetErrorMessage(ERROR_BAD_EXE_FORMAT);
    EXPECT_NE(text.find(L"%1"), std::wstring::npos) << text;
}

TEST(GetErrorMessage, ZeroMeansTheLastErrorOfThisThread) {
    ASSERT_EQ(::GetFileAttributesW(L"C:\\no such folder here\\x"), INVALID_FILE_ATTRIBUTES);
    const DWORD error = ::GetLastError();
    ASSERT_NE(error, 0u);
    const std::wstring expected = GetErrorMessage(error);
    ::SetLastError(error);
    EXPECT_EQ(GetErrorMessage(0), expected);
    EXPECT_FALSE(expected.empty());
}

TEST(ErrnoToWin32Error, MapsTheKnownValuesAndOneForTheRest) {
    const std::pair<int, DWORD> cases[] = {{1, 5},    {2, 2},  {13, 5}, {17, 80}, {22, 87},
                                           {28, 112}, {11, 1}, {0, 1},  {100, 1}, {-1, 1}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(ErrnoToWin32Error(value), expected) << value;
    }
}

}  // namespace
