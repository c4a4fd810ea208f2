#include "tests/support/gtest/joined_threads.h"

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/gtest/child_role.h"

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
        TestJoinedThreads threads;
        threads.Start([&never] { (void)never.WaitFor(kStepLimitMs); });
        threads.Start([] {});
        threads.JoinWithin(kQuietWaitMs, "the stuck worker to finish");
    } else if (argument == L"until") {
        WaitUntil([] { return false; }, kQuietWaitMs, "a flag that nobody sets");
    } else if (argument == L"throw") {
        TestJoinedThreads threads;
        threads.Start([] { throw std::runtime_error("worker gave up"); });
        threads.JoinWithin(kStepLimitMs, "the throwing worker to finish");
        return 0;  // the failure recorded on the thread makes it 1
    } else if (argument == L"policy") {
        JoinedThreads threads(&PrintFailedLine);
        threads.Start([&never] { (void)never.WaitFor(kStepLimitMs); });
        threads.JoinWithin(kQuietWaitMs, "the stuck worker to finish");
    }
    return 4;  // not reached when the wait fails as it should
}

TEST(JoinedThreads, AWaitThatRunsOutEndsTheProcessNamingWhatItWaitedFor) {
    struct HangCase {
        const wchar_t* argument;
        DWORD exitCode;
        std::string message;
    };
    const std::string timedOut = "timed out after " + std::to_string(kQuietWaitMs) + " ms";
    const HangCase cases[] = {
        {L"join", 3, timedOut + " waiting for the stuck worker to finish"},
        {L"until", 3, timedOut + " waiting for a flag that nobody sets"},
        {L"throw", 1, "a thread ended with an exception: worker gave up"},
        {L"policy", 3, "FAILED: " + timedOut + " waiting for the stuck worker to finish"},
    };
    for (const HangCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.argument)));
        const ChildResult result = RunChildRole(L"JoinedThreadsHang", c.argument);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.stdOut;
        EXPECT_NE(result.stdOut.find(c.message), std::string::npos) << result.stdOut;
    }
}

// Every test that starts threads rests on their end before its objects go.
TEST(JoinedThreads, JoinsWhatStillRunsAtItsEnd) {
    const Gate never;
    std::atomic<bool> finished{false};
    {
        TestJoinedThreads threads;
        threads.Start([&] {
            (void)never.WaitFor(kQuietWaitMs);
            finished = true;
        });
    }
    EXPECT_TRUE(finished) << "a thread was left running past the end of its owner";
}

// A failure on one of its threads is the test's own, at the line that made the threads.
TEST(TestJoinedThreads, FailTheTestAtTheLineThatMadeThem) {
    testing::TestPartResultArray failures;
    int line = 0;
    {
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        line = __LINE__ + 1;
        TestJoinedThreads threads;
        threads.Start([] { throw std::runtime_error("worker gave up"); });
        threads.JoinWithin(kStepLimitMs, "the throwing worker to finish");
    }
    ASSERT_EQ(failures.size(), 1);
    const testing::TestPartResult& failure = failures.GetTestPartResult(0);
    EXPECT_TRUE(failure.nonfatally_failed());
    EXPECT_STREQ(failure.file_name(), __FILE__);
    EXPECT_EQ(failure.line_number(), line);
    EXPECT_NE(std::string(failure.message()).find("worker gave up"), std::string::npos)
        << failure.message();
}

// Set by a call's work: its thread's end, after the result is set, then waits for `leave` at
// most `waitMs` and sets `left`. The thread is on its way out, its result ready.
struct LingerAtThreadEnd {
    const Gate* leave = nullptr;
    DWORD waitMs = 0;
    std::atomic<bool>* left = nullptr;

    LingerAtThreadEnd() = default;
    LingerAtThreadEnd(const LingerAtThreadEnd&) = delete;
    LingerAtThreadEnd& operator=(const LingerAtThreadEnd&) = delete;
    ~LingerAtThreadEnd() {
        if (leave != nullptr) {
            (void)leave->WaitFor(waitMs);
            *left = true;
        }
    }
};
thread_local LingerAtThreadEnd lingerAtThreadEnd;

TEST(StartOnThread, IsReadyOnlyOnceItsThreadHasEndedAndIsJoinedAtItsEnd) {
    Gate leave;
    std::atomic<bool> left{false};
    {
        auto call = StartOnThread([&] {
            lingerAtThreadEnd.leave = &leave;
            lingerAtThreadEnd.waitMs = kStepLimitMs;
            lingerAtThreadEnd.left = &left;
            return 7;
        });
        EXPECT_FALSE(call.EndedWithin(kQuietWaitMs)) << "ready while its thread was still there";
        leave.Open();
        ASSERT_TRUE(call.EndedWithin(kStepLimitMs));
        EXPECT_TRUE(left);
        EXPECT_EQ(call.get(), 7);
    }

    const Gate never;
    left = false;
    {
        // Neither waited for nor asked for its result.
        auto call = StartOnThread([&] {
            lingerAtThreadEnd.leave = &never;
            lingerAtThreadEnd.waitMs = kQuietWaitMs;
            lingerAtThreadEnd.left = &left;
        });
    }
    EXPECT_TRUE(left) << "the call's thread was left running past the end of its owner";
}

TEST(StartLine, HoldsEveryThreadUntilTheLastArrives) {
    constexpr int kThreads = 6;
    StartLine line(kThreads);
    std::atomic<int> arrived{0};
    std::vector<int> arrivedWhenReleased(kThreads, -1);
    std::vector<int> released(kThreads, 0);
    TestJoinedThreads threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.Start([&, t] {
            ++arrived;
            if (t == kThreads - 1) {
                ::Sleep(kOtherThreadTimeMs);  // for the others to reach the line first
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
    EXPECT_FALSE(line.ArriveAndWait(kQuietWaitMs)) << "passed with one of two threads";

    Gate gate;
    EXPECT_FALSE(gate.WaitFor(kQuietWaitMs)) << "a closed gate let the wait pass";
    TestJoinedThreads opener;
    opener.Start([&gate] { gate.Open(); });
    EXPECT_TRUE(gate.WaitFor(kStepLimitMs));
    opener.JoinWithin(kStepLimitMs, "the opener to finish");
    EXPECT_TRUE(gate.WaitFor(0)) << "the gate closed again";
}

}  // namespace
