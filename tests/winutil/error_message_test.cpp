#include "winutil/error_message.h"

#include <gtest/gtest.h>

#include "tests/fixtures/planted_netmsg_trace.h"
#include "tests/support/common/build_tree.h"
#include "tests/support/common/child_process.h"
#include "tests/support/common/temp_dir.h"
#include "tests/support/common/wine_detect.h"
#include "tests/support/gtest/child_role.h"
#include "winutil/identity.h"
#include "winutil/path_helpers.h"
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
        SCOPED_TRACE(testing::Message() << std::hex << code);
        EXPECT_EQ(GetAdsiErrorName(code), name);
        if (code != 0) {
            EXPECT_EQ(GetErrorMessage(code), name);
        }
    }
}

struct SourceCase {
    DWORD code;
    details::MessageSource source;
};

TEST(ChooseMessageSource, PicksTheTableForTheCode) {
    const SourceCase cases[] = {
        {2, details::MessageSource::System},
        {2099, details::MessageSource::System},
        {2100, details::MessageSource::NetworkManagement},
        {2500, details::MessageSource::NetworkManagement},
        {2999, details::MessageSource::NetworkManagement},
        {3000, details::MessageSource::System},
        {0x80000700, details::MessageSource::PerformanceData},
        {0xC0000B00, details::MessageSource::PerformanceData},
        {0x800007D0, details::MessageSource::PerformanceData},
        {0xC0000BB8, details::MessageSource::PerformanceData},
        {0x800006FF, details::MessageSource::System},
        {0xC0000A00, details::MessageSource::System},
        // The ADSI bits win over the PDH masks.
        {0x80005000, details::MessageSource::AdsiNames},
        {0x80005700, details::MessageSource::AdsiNames},
        {0x8000FFFF, details::MessageSource::AdsiNames},
        {0x80070705, details::MessageSource::PerformanceData},
        {0x80070005, details::MessageSource::System},
        {0x80004005, details::MessageSource::System},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        EXPECT_EQ(details::ChooseMessageSource(c.code), c.source);
    }
}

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
// library of System32 (none there: empty), or with a null name the system table. The library
// is named by its full path, as Wine's loader finds a data file elsewhere even when told to
// search System32 only.
std::wstring TextFromTable(const wchar_t* library, DWORD code) {
    UniqueModule module;
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
    if (library != nullptr) {
        wchar_t system32[MAX_PATH] = {};
        const UINT length = ::GetSystemDirectoryW(system32, MAX_PATH);
        EXPECT_TRUE(length > 0 && length < MAX_PATH);
        const std::wstring path = std::wstring(system32) + L"\\" + library;
        module.reset(::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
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
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        const std::wstring expected = TextFromTable(c.library, c.code);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(GetErrorMessage(c.code), expected);
    }
}

// Where the network-management table is looked for. The tests' own netmsg.dll has a text
// for 2102 (none in Wine's system table) and one for 2250 (which the system table knows too).
constexpr DWORD kNetworkCodes[] = {2102, 2250};

std::wstring PlantedNetworkText(DWORD code) {
    return L"Planted network text " + std::to_wstring(code) + L".\r";
}

// GetErrorMessage's text for a network code is that of System32's netmsg.dll before the
// system's, and never that of a copy anywhere else.
void ExpectNetworkTextFromSystem32Only(DWORD code) {
    SCOPED_TRACE(code);
    const std::wstring fromSystem32 = TextFromTable(L"netmsg.dll", code);
    const std::wstring text = GetErrorMessage(code);
    EXPECT_EQ(text, fromSystem32.empty() ? TextFromTable(nullptr, code) : fromSystem32);
}

// Run with the planted netmsg.dll beside this exe and in the working folder.
CHILD_ROLE(NetworkTextWithPlantedCopies) {
    for (const DWORD code : kNetworkCodes) {
        // The copy is there (looked at, not loaded: a loaded module of that name would be
        // handed out again for the bare name).
        const std::wstring besideExe = GetDirectoryFromPath(GetModuleFilePath()) + L"\\netmsg.dll";
        EXPECT_NE(::GetFileAttributesW(besideExe.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_NE(GetErrorMessage(code), PlantedNetworkText(code));
        ExpectNetworkTextFromSystem32Only(code);
    }
    return 0;
}

TEST(GetErrorMessage, NetmsgBesideTheExeOrInTheWorkingFolderIsNeverUsed) {
    TempDir exeDir;
    TempDir workingDir;
    const std::wstring exe = exeDir / L"winutil_tests.exe";
    ASSERT_TRUE(::CopyFileW(GetModuleFilePath().c_str(), exe.c_str(), TRUE));
    for (const TempDir* dir : {&exeDir, &workingDir}) {
        ASSERT_TRUE(::CopyFileW(BuildTreePath(ENERGYCONV_PLANTED_NETMSG).c_str(),
                                (*dir / L"netmsg.dll").c_str(), TRUE));
    }
    ChildOptions options;
    options.workingDirectory = workingDir.Path();
    const ChildResult run =
        RunChild(exe, {L"--child-role=NetworkTextWithPlantedCopies", L""}, options);
    EXPECT_EQ(run.exitCode, 0u) << run.stdOut << run.stdErr;
}

// Run in a Wine prefix whose System32 holds the planted netmsg.dll (CMakeLists.txt), or
// on Windows, where System32 has the real one: its table is searched before the system's,
// and the library is only mapped as data, never run (the planted copy's start-up code would
// leave its trace).
CHILD_ROLE(NetworkTextFromSystem32) {
    for (const DWORD code : kNetworkCodes) {
        SCOPED_TRACE(testing::PrintToString(code));
        const std::wstring fromSystem32 = TextFromTable(L"netmsg.dll", code);
        EXPECT_FALSE(fromSystem32.empty()) << "System32 has no netmsg.dll with this code";
        if (RunningUnderWine()) {
            EXPECT_EQ(fromSystem32, PlantedNetworkText(code)) << "not the planted copy";
        }
        EXPECT_EQ(GetErrorMessage(code), fromSystem32);
    }
    // The table really comes first: for this code the system's text differs from it.
    EXPECT_NE(TextFromTable(nullptr, 2250), TextFromTable(L"netmsg.dll", 2250));
    EXPECT_EQ(::GetEnvironmentVariableW(kPlantedNetmsgRanVariable, nullptr, 0), 0u)
        << "the lookup ran netmsg.dll's start-up code";
    return 0;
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
        SCOPED_TRACE(testing::PrintToString(value));
        EXPECT_EQ(ErrnoToWin32Error(value), expected);
    }
}

}  // namespace
