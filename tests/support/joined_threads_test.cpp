#include "tests/support/test_threads.h"

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_role.h"

namespace {

// A failure policy other than the test's, as the benchmark's prints its FAILED line.
void PrintFailedLine(std::string_view what) {
    std::printf("FAILED: %.*s\n", static_cast<int>(what.size()), what.data());
}

// A wait that runs out in a process of its own, since it ends that process. Its argument
// names the wait that hangs.
CHILD_ROLE(JoinedThreadsHang) {
    Gate never;
    if (argument == L"join") {
        TestThreads threads;
        threads.Start([&never] { (void)never.WaitFor(kStepLimitMs); });
        threads.Start([] {});
        threads.JoinWithin(300, "the stuck worker to finish");
    } else if (argument == L"until") {
        WaitUntil([] { return false; }, 300, "a flag that nobody sets");
    } else if (argument == L"throw") {
        TestThreads threads;
        threads.Start([] { throw std::runtime_error("worker gave up"); });
        threads.JoinWithin(kStepLimitMs, "the throwing worker to finish");
        return 0;  // the failure recorded on the thread makes it 1
    } else if (argument == L"policy") {
        JoinedThreads threads(&PrintFailedLine);
        threads.Start([&never] { (void)never.WaitFor(kStepLimitMs); });
        threads.JoinWithin(300, "the stuck worker to finish");
    }
    return 4;  // not reached when the wait fails as it should
}

TEST(JoinedThreads, AWaitThatRunsOutEndsTheProcessNamingWhatItWaitedFor) {
    struct HangCase {
        const wchar_t* argument;
        DWORD exitCode;
        const char* message;
    };
    const HangCase cases[] = {
        {L"join", 3, "timed out after 300 ms waiting for the stuck worker to finish"},
        {L"until", 3, "timed out after 300 ms waiting for a flag that nobody sets"},
        {L"throw", 1, "a thread ended with an exception: worker gave up"},
        {L"policy", 3, "FAILED: timed out after 300 ms waiting for the stuck worker to finish"},
    };
    for (const HangCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.argument)));
        const ChildResult result = RunChildRole(L"JoinedThreadsHang", c.argument);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.stdOut;
        EXPECT_NE(result.stdOut.find(c.message), std::string::npos) << result.stdOut;
    }
}

TEST(StartLine, HoldsEveryThreadUntilTheLastArrives) {
    constexpr int kThreads = 6;
    StartLine line(kThreads);
    std::atomic<int> arrived{0};
    std::vector<int> arrivedWhenReleased(kThreads, -1);
    std::vector<int> released(kThreads, 0);
    TestThreads threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.Start([&, t] {
            ++arrived;
            if (t == kThreads - 1) {
                ::Sleep(200);  // the others wait at the line meanwhile
            }
            released[t] = line.ArriveAndWait(kStepLimitMs) ? 1 : 0;
            arrivedWhenReleased[t] = arrived;
        });
    }
    threads.JoinWithin(kStepLimitMs, "the threads of the start line to pass it");
    EXPECT_EQ(released, std::vector<int>(kThreads, 1));
    EXPECT_EQ(arrivedWhenReleased, std::vector<int>(kThreads, kThreads));
}

TEST(StartLine, AndGateReportAWaitThatRunsOut) {
    StartLine line(2);
    EXPECT_FALSE(line.ArriveAndWait(100)) << "passed with one of two threads";

    Gate gate;
    EXPECT_FALSE(gate.WaitFor(100)) << "a closed gate let the wait pass";
    TestThreads opener;
    opener.Start([&gate] { gate.Open(); });
    EXPECT_TRUE(gate.WaitFor(kStepLimitMs));
    opener.JoinWithin(kStepLimitMs, "the opener to finish");
    EXPECT_TRUE(gate.WaitFor(0)) << "the gate closed again";
}

}  // namespace
