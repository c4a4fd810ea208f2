#include "tests/support/gtest/log_wait.h"

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/common/file_io.h"
#include "tests/support/common/log_reader.h"
#include "tests/support/common/temp_dir.h"
#include "tests/support/common/wait_limits.h"
#include "tests/support/gtest/child_role.h"
#include "tests/support/gtest/joined_threads.h"

namespace {

// A sound log of `lines` lines, as the writer leaves it.
std::string LogOf(size_t lines) {
    std::wstring text = L"\xFEFF";
    for (size_t line = 0; line < lines; ++line) {
        text += L"line " + std::to_wstring(line) + L"\r\n";
    }
    return WideToUtf16Le(text);
}

// Its argument: the path of a log of three lines, for which it waits for four.
CHILD_ROLE(WaitForALineMore) {
    WaitUntilLogHolds(argument, 4, kQuietWaitMs);
    return 4;  // not reached when the wait fails as it should
}

// Every check of what a test submitted rests on this wait: one that returned a line short
// would let a test read a log the writer has not finished.
TEST(WaitUntilLogHolds, ReturnsOnceTheLogHoldsTheLinesAndNotALineSooner) {
    const TempDir dir;
    const std::wstring path = dir / L"tool.exe.log";
    ASSERT_TRUE(WriteFileBytes(path, LogOf(3)));

    const ChildResult child = RunChildRole(L"WaitForALineMore", path);
    ASSERT_FALSE(child.timedOut);
    EXPECT_EQ(child.exitCode, 3u) << child.stdOut;
    EXPECT_NE(child.stdOut.find("timed out after 300 ms waiting for the log to hold 4 lines (it "
                                "held 3 when last counted)"),
              std::string::npos)
        << child.stdOut;

    TestJoinedThreads writer;
    writer.Start([&path] {
        ::Sleep(kOtherThreadTimeMs);  // for the wait to find three lines first
        EXPECT_TRUE(WriteFileBytes(path, LogOf(4)));
    });
    WaitUntilLogHolds(path, 4, kStepLimitMs);
    EXPECT_EQ(CountLogLines(path), 4u);
    writer.JoinWithin(kStepLimitMs, "the line's writer to finish");
}

}  // namespace
