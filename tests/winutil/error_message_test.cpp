#include "winutil/error_message.h"

#include <gtest/gtest.h>

#include "tests/support/wine_detect.h"
#include "winutil/unique_handle.h"

namespace {

TEST(GetAdsiErrorName, KnowsTheTableAndNothingElse) {
    const std::pair<DWORD, const wchar_t*> rows[] = {
        {0x80005000, L"E_ADS_BAD_PATHNAME"},
        {0x80005001, L"E_ADS_INVALID_DOMAIN_OBJECT"},
        {0x80005002, L"E_ADS_INVALID_USER_OBJECT"},
        {0x80005003, L"E_ADS_INVALID_COMPUTER_OBJECT"},
        {0x80005004, L"E_ADS_UNKNOWN_OBJECT"},
        {0x80005005, L"E_ADS_PROPERTY_NOT_SET"},
        {0x80005006, L"E_ADS_PROPERTY_NOT_SUPPORTED"},
        {0x80005007, L"E_ADS_PROPERTY_INVALID"},
        {0x80005008, L"E_ADS_BAD_PARAMETER"},
        {0x80005009, L"E_ADS_OBJECT_UNBOUND"},
        {0x8000500A, L"E_ADS_PROPERTY_NOT_MODIFIED"},
        {0x8000500B, L"E_ADS_PROPERTY_MODIFIED"},
        {0x8000500C, L"E_ADS_CANT_CONVERT_DATATYPE"},
        {0x8000500D, L"E_ADS_PROPERTY_NOT_FOUND"},
        {0x8000500E, L"E_ADS_OBJECT_EXISTS"},
        {0x8000500F, L"E_ADS_SCHEMA_VIOLATION"},
        {0x80005010, L"E_ADS_COLUMN_NOT_SET"},
        // The codes 0x80005011 to 0x80005013 have no name.
        {0x80005011, L""},
        {0x80005012, L""},
        {0x80005013, L""},
        {0x80005014, L"E_ADS_INVALID_FILTER"},
        {0x80005015, L""},
        // The end row's code must not match.
        {0, L""},
    };
    for (const auto& [code, name] : rows) {
        EXPECT_EQ(GetAdsiErrorName(code), name) << std::hex << code;
        if (code != 0) {
            EXPECT_EQ(GetErrorMessage(code), name) << std::hex << code;
        }
    }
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

// The text one table holds for a code, trimmed of its line feeds as the result is: a message
// library of System32 (none there: empty), or with a null name the system table.
std::wstring TextFromTable(const wchar_t* library, DWORD code) {
    UniqueModule module;
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
    if (library != nullptr) {
        module.reset(::LoadLibraryExW(library, nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_SEARCH_SYSTEM32));
        if (!module) {
            return {};
        }
        flags |= FORMAT_MESSAGE_FROM_HMODULE;
    } else {
        flags |= FORMAT_MESSAGE_FROM_SYSTEM;
    }
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(flags, module.get(), code, 0,
                                          reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    ::LocalFree(buffer);
    while (!text.empty() && text.back() == L'\n') {
        text.pop_back();
    }
    return text;
}

TEST(GetErrorMessage, NetworkAndPerformanceCodesFallBackToTheSystemTable) {
    // Codes of the two ranges that the system table knows as well: where the library's table
    // does not answer (under Wine there is none), the system's text comes back.
    const struct {
        const wchar_t* library;
        DWORD code;
    } cases[] = {
        {L"netmsg.dll", ERROR_NOT_CONNECTED},  // 2250
        {L"netmsg.dll", 2221},                 // the user name could not be found
        // The HRESULT of ERROR_INVALID_PRINTER_NAME carries the PDH warning bits.
        {L"pdh.dll", 0x80070709},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        const std::wstring system = TextFromTable(nullptr, c.code);
        ASSERT_FALSE(system.empty());
        std::wstring own = TextFromTable(c.library, c.code);
        EXPECT_EQ(GetErrorMessage(c.code), own.empty() ? system : own);
    }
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
        const std::wstring expected = TextFromTable(c.library, c.code);
        ASSERT_FALSE(expected.empty()) << c.code;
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
