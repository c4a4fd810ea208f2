// End-to-end runs of energyconv.exe through its console streams: a console that never drains
// holds neither the run nor its log line; a redirected stream gets a text beyond its code page
// with every character the code page has; and a log left with a torn last line gets the run's
// line on a line of its own.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/tool_folder.h"
#include "tests/support/common/child_process.h"
#include "tests/support/common/file_io.h"
#include "tests/support/common/parsed_log_line.h"
#include "tests/support/common/wait_limits.h"
#include "tests/support/gtest/full_pipe.h"
#include "tests/support/gtest/log_reader.h"
#include "winutil/error_message.h"
#include "winutil/windows_api.h"

namespace {

// The stop waits 15 s for a writer still at work; the start and the end of a process under
// Wine take a few more. A run that waits for its console ends far later, or never.
constexpr DWORD kStalledRunEndsWithinMs = 40'000;

struct StalledRun {
    bool ended = false;
    DWORD exitCode = 0;
};

// Runs the tool with `in.xml out.html`, both standard output and standard error a full pipe.
StalledRun RunWithStalledConsole(const ToolFolder& tool, const FullPipe& pipe) {
    StalledRun run;
    StartedChild child;
    if (const DWORD error =
            StartChild(tool.Exe(), {L"in.xml", L"out.html"},
                       {.output = pipe.WriteEnd(), .error = pipe.WriteEnd()}, {}, child)) {
        ADD_FAILURE() << "CreateProcessW failed with " << error;
        return run;
    }
    run.ended =
        ::WaitForSingleObject(child.process.get(), kStalledRunEndsWithinMs) == WAIT_OBJECT_0;
    if (!run.ended) {
        ADD_FAILURE() << "timed out after " << kStalledRunEndsWithinMs
                      << " ms waiting for the run with a stalled console to end";
        ::TerminateProcess(child.process.get(), 0xDEAD);
        ::WaitForSingleObject(child.process.get(), kStepLimitMs);
    }
    ::GetExitCodeProcess(child.process.get(), &run.exitCode);
    return run;
}

struct StalledCase {
    const char* name;
    const char* fixture;
    const char* result;  // result.txt, for the fixture that returns it
    DWORD exitCode;
    const wchar_t* tag;
    const wchar_t* message;
    bool withSystemText;  // the message goes on with the exit code's system text
};

class StalledConsole : public testing::TestWithParam<StalledCase> {};

// One test for each ending, so that their runs of 15 s each go side by side.
TEST_P(StalledConsole, HoldsNeitherTheRunNorItsLogLine) {
    const StalledCase& c = GetParam();
    ToolFolder tool(c.fixture);
    if (c.result != nullptr) {
        ASSERT_TRUE(WriteFileBytes(tool / L"result.txt", c.result));
    }
    const FullPipe pipe;
    const StalledRun run = RunWithStalledConsole(tool, pipe);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, c.exitCode);
    const std::vector<std::wstring> lines = ReadLog(tool.LogPath());
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    const std::optional<ParsedLogLine> line = ParseLogLine(lines[0]);
    ASSERT_TRUE(line) << testing::PrintToString(lines[0]);
    EXPECT_EQ(line->tag, c.tag);
    std::wstring expected = c.message;
    if (c.withSystemText) {
        expected += GetErrorMessage(c.exitCode);
    }
    // The log line is trimmed, its line breaks made blanks; the system text may end in one.
    while (!expected.empty() &&
           (expected.back() == L'\n' || expected.back() == L'\r' || expected.back() == L' ')) {
        expected.pop_back();
    }
    EXPECT_EQ(line->message, expected);
}

INSTANTIATE_TEST_SUITE_P(
    ToolConsole, StalledConsole,
    testing::Values(StalledCase{"Success", ENERGYCONV_FIXTURE_RESULT, "0", ERROR_SUCCESS, L"INFO ",
                                L"Finished successfully", false},
                    StalledCase{"FailedResult", ENERGYCONV_FIXTURE_RESULT, "5", ERROR_ACCESS_DENIED,
                                L"ERROR", L"ConvertEnergyDossier failed with: ", true},
                    StalledCase{"Exception", ENERGYCONV_FIXTURE_THROWS_WIDE_TEXT, nullptr,
                                ERROR_FUNCTION_FAILED, L"ERROR",
                                L"Exception 1a: the library gave up", false}),
    [](const testing::TestParamInfo<StalledCase>& info) { return std::string(info.param.name); });

// The text the fixture throws: Latin, CJK, a symbol and a character beyond the BMP.
constexpr wchar_t kTextBeyondCodePage[] = L"Fehler \x540D\x524D \x2713 \xD83D\xDCC4 Ende";

// `text` in `codePage`, each character it lacks as the system's conversion gives it.
std::string InCodePage(const std::wstring& text, UINT codePage) {
    const int size = ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                          size, nullptr, nullptr);
    return bytes;
}

TEST(ToolConsole, ARedirectedStreamGetsEveryCharacterItsCodePageHas) {
    ToolFolder tool(ENERGYCONV_FIXTURE_THROWS_WIDE_TEXT_BEYOND_CODE_PAGE);
    const ChildResult run = tool.Run({L"in.xml", L"out.html"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(ERROR_FUNCTION_FAILED));
    const std::wstring message = std::wstring(L"Exception 1a: ") + kTextBeyondCodePage;
    // The tool selects the user's locale, whose code page is the ANSI one.
    EXPECT_EQ(run.stdErr, InCodePage(message, ::GetACP()) + "\r\n") << "code page " << ::GetACP();
    // What stands behind the first character that the code page lacks arrives too.
    EXPECT_TRUE(run.stdErr.ends_with(" Ende\r\n")) << testing::PrintToString(run.stdErr);
    EXPECT_EQ(run.stdOut, "");
    // The log keeps the text whole.
    const std::vector<std::wstring> lines = ReadLog(tool.LogPath());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with(L",main," + message)) << testing::PrintToString(lines[0]);
}

// The log's bytes: UTF-16LE, as the tool writes it.
std::string LogBytes(const std::wstring& text) {
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)};
}

TEST(ToolConsole, ARunAfterATornLastLineWritesItsLineOnALineOfItsOwn) {
    struct Case {
        const char* name;
        std::wstring before;
        std::vector<std::wstring> linesBefore;  // what a reader finds of it after the run
    };
    const Case cases[] = {
        {"torn",
         L"\xFEFF"
         L"earlier\r\ntorn off",
         {L"earlier", L"torn off"}},
        {"torn after its CR",
         L"\xFEFF"
         L"earlier\r\ntorn off\r",
         {L"earlier", L"torn off\r"}},
        {"whole",
         L"\xFEFF"
         L"earlier\r\n",
         {L"earlier"}},
        {"the mark alone", L"\xFEFF", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFolder tool(ENERGYCONV_FIXTURE_RESULT);
        ASSERT_TRUE(WriteFileBytes(tool / L"result.txt", "0"));
        ASSERT_TRUE(WriteFileBytes(tool.LogPath(), LogBytes(c.before)));
        const ChildResult run = tool.Run({L"in.xml", L"out.html"});
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);

        const std::wstring text = ReadLogText(tool.LogPath());
        // Nothing of what stood there before is changed, and no blank line is added.
        ASSERT_TRUE(text.starts_with(c.before)) << testing::PrintToString(text);
        std::vector<std::wstring> lines = ReadLog(tool.LogPath());
        ASSERT_EQ(lines.size(), c.linesBefore.size() + 1) << testing::PrintToString(lines);
        const std::optional<ParsedLogLine> line = ParseLogLine(lines.back());
        ASSERT_TRUE(line) << testing::PrintToString(lines.back());
        EXPECT_EQ(line->message, L"Finished successfully");
        lines.pop_back();
        EXPECT_EQ(lines, c.linesBefore);
    }
}

}  // namespace
