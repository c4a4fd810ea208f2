// A run's console text when the console is a file or a pipe, as for a script that captures
// the tool's output: the wide message must reach the stream in the ANSI code page's bytes,
// which takes the user's locale in the C runtime (its "C" locale stops at the first character
// past U+00FF).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/driver.h"
#include "app/energy_library.h"
#include "tests/app/tool_folder.h"
#include "tests/support/common/logger_settings_guard.h"
#include "tests/support/common/temp_dir.h"
#include "tests/support/gtest/child_role.h"

namespace {

constexpr DWORD kConversionResult = ERROR_ACCESS_DENIED;

// The text in the ANSI code page, or nothing when a character has no exact form there.
std::string InAnsiCodePage(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    BOOL defaultUsed = FALSE;
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                          nullptr, ::GetACP() == CP_UTF8 ? nullptr : &defaultUsed);
    if (size == 0 || defaultUsed) {
        return {};
    }
    return bytes;
}

// A character past U+00FF that the ANSI code page holds, or 0 when none of these is there.
wchar_t CharacterOutsideLatin1() {
    // Euro sign, Cyrillic Zhe, Greek alpha, Hiragana a, Hebrew alef.
    for (const wchar_t c : {L'\x20AC', L'\x0416', L'\x03B1', L'\x3042', L'\x05D0'}) {
        if (!InAnsiCodePage(std::wstring(1, c)).empty()) {
            return c;
        }
    }
    return 0;
}

// The failure text of the run: the character is in its middle, so a cut shows.
std::wstring ErrorText(wchar_t outsideLatin1) {
    return L"denied for the price of 5 " + std::wstring(1, outsideLatin1) + L" per page";
}

// A whole run through the driver with the real logger, whose console goes to the redirected
// streams of this child; the library steps are replaced so that the conversion fails with
// the text above.
CHILD_ROLE(ConsoleLocaleRun) {
    const wchar_t outsideLatin1 = CharacterOutsideLatin1();
    if (outsideLatin1 == 0) {
        ADD_FAILURE() << "the code page has none of the characters";
        return 1;
    }
    TempDir logFolder;
    const LoggerSettingsGuard settings({.logFilePath = logFolder / L"energyconv.exe.log"});
    EnergyLibrary library;
    DriverSteps steps = RealDriverSteps(library);
    steps.loadLibrary = [] { return DWORD{ERROR_SUCCESS}; };
    steps.findFunction = [] { return true; };
    steps.convert = [](const std::wstring&, const std::wstring&) { return kConversionResult; };
    steps.errorText = [outsideLatin1](DWORD) { return ErrorText(outsideLatin1); };
    const std::vector<const wchar_t*> argv{L"energyconv.exe", L"in.xml", L"out.html", nullptr};
    return RunConverter(3, argv.data(), steps);
}

TEST(ConsoleLocale, AFailureTextOutsideLatin1ReachesRedirectedStderrWholeInTheAnsiCodePage) {
    const wchar_t outsideLatin1 = CharacterOutsideLatin1();
    if (outsideLatin1 == 0) {
        GTEST_SKIP() << "ANSI code page " << ::GetACP() << " has no character past U+00FF";
    }
    const std::string expected =
        InAnsiCodePage(L"ConvertEnergyDossier failed with: " + ErrorText(outsideLatin1) + L"\n");
    ASSERT_FALSE(expected.empty());

    const ChildResult result = RunChildRole(L"ConsoleLocaleRun", L"");
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, kConversionResult) << result.stdOut;
    EXPECT_EQ(WithoutCarriageReturns(result.stdErr), expected) << "code page " << ::GetACP();
    EXPECT_EQ(result.stdOut, "");
}

}  // namespace
