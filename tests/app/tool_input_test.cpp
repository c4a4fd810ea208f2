// End-to-end runs of energyconv.exe with awkward input: arguments that a command line can
// barely carry, and a log file that another handle holds.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/tool_folder.h"
#include "tests/support/common/build_tree.h"
#include "tests/support/common/child_process.h"
#include "tests/support/common/file_io.h"
#include "tests/support/common/parsed_log_line.h"
#include "tests/support/common/temp_dir.h"
#include "tests/support/gtest/log_reader.h"
#include "tests/support/gtest/logger_in_folder.h"
#include "winutil/error_message.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

namespace {

TEST(ToolInput, AwkwardArgumentsReachTheFunctionUnchanged) {
    const struct {
        const char* name;
        std::wstring source;
        std::wstring target;
    } cases[] = {
        {"EmbeddedQuotes", L"say \"hi\" to \\\"them\\\"", L"\"\"\"\\"},
        {"LoneSurrogates", L"lone \xD800 high", L"\xDC00 low, then a pair \U0001F50B"},
        {"Commas", L"a,b,,c.txt", L",,"},
        {"LineBreaks", L"line\r\nbreak", L"cr\ronly\nlf\n"},
        // With the program's path, just under the 32,767 characters a command line may hold.
        {"NearlyTheLongestCommandLine", std::wstring(16000, L'S'), std::wstring(16000, L'T')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFolder tool(ENERGYCONV_FIXTURE_RECORDER);
        const ChildResult run = tool.Run({c.source, c.target});
        EXPECT_EQ(run.exitCode, 0u) << run.stdErr;
        EXPECT_EQ(WithoutCarriageReturns(run.stdOut), "Finished successfully\n");
        std::wstring expected = c.source;
        expected.push_back(L'\0');
        expected += c.target;
        expected.push_back(L'\0');
        EXPECT_TRUE(Utf16LeToWide(ReadFileBytes(tool / L"arguments.bin")) == expected);
        // The arguments never reach the log: one well-formed line.
        const std::vector<std::wstring> lines = ReadLog(tool.LogPath());
        ASSERT_EQ(lines.size(), 1u);
        const auto line = ParseLogLine(lines[0]);
        ASSERT_TRUE(line) << testing::PrintToString(lines[0]);
        EXPECT_EQ(line->context, L"main");
        EXPECT_EQ(line->message, L"Finished successfully");
    }
}

TEST(ToolInput, ALogHeldWithoutWriteSharingLosesOnlyTheFileLine) {
    ToolFolder tool(ENERGYCONV_FIXTURE_RESULT);
    // The fixture's result 5 is ERROR_ACCESS_DENIED. The refused log open fails with a sharing
    // violation, 32, so the exit code shows which error won.
    ASSERT_TRUE(WriteFileBytes(tool / L"result.txt", "5"));
    // The explicit lengths keep the embedded NULs: 2 bytes of byte order mark, then 10 for "old"
    // and its line break in UTF-16LE.
    const std::string earlier = std::string("\xFF\xFE", 2) + std::string("o\0l\0d\0\r\0\n\0", 10);
    // Must precede the holder, which shares the file for reading only.
    ASSERT_TRUE(WriteFileBytes(tool.LogPath(), earlier));
    // Readers only: the tool's open for appending is refused.
    UniqueFileHandle holder(::CreateFileW(tool.LogPath().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder) << ::GetLastError();

    const ChildResult run = tool.Run({L"in.txt", L"out.html"});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(run.stdOut, "");
    std::string expected = "ConvertEnergyDossier failed with: ";
    for (const wchar_t c : GetErrorMessage(ERROR_ACCESS_DENIED)) {
        expected.push_back(static_cast<char>(c));
    }
    EXPECT_EQ(WithoutCarriageReturns(run.stdErr), WithoutCarriageReturns(expected + "\n"));
    holder.reset();
    // Equal bytes show that nothing was appended, truncated or rewritten.
    EXPECT_EQ(ReadFileBytes(tool.LogPath()), earlier);
}

}  // namespace
