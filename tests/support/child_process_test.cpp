#include "tests/support/common/child_process.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/common/function_in_place.h"
#include "tests/support/common/start_line.h"
#include "tests/support/common/wait_limits.h"
#include "tests/support/gtest/child_role.h"
#include "tests/support/gtest/joined_threads.h"
#include "winutil/windows_api.h"

namespace {

CHILD_ROLE(ExitWithSeven) {
    return 7;
}

CHILD_ROLE(Hang) {
    ::Sleep(kWorkLimitMs);
    return 0;
}

// The starts that fail before the system's CreateProcessW is called, and with what error.
std::atomic<int> startCalls{0};
int failingStarts = 0;
DWORD startError = ERROR_SUCCESS;

BOOL WINAPI FailSomeStarts(LPCWSTR application, LPWSTR commandLine,
                           LPSECURITY_ATTRIBUTES processAttributes,
                           LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags,
                           LPVOID environment, LPCWSTR directory, LPSTARTUPINFOW startup,
                           LPPROCESS_INFORMATION process) {
    if (++startCalls <= failingStarts) {
        ::SetLastError(startError);
        return FALSE;
    }
    return ::CreateProcessW(application, commandLine, processAttributes, threadAttributes,
                            inheritHandles, flags, environment, directory, startup, process);
}

// A retry of any failure would start a program twice that the system refused once (an access
// denied, a missing file), and no retry at all lets Wine's rare failed start fail a test.
TEST(StartChild, TriesAgainOnlyAStartWineFailedBeforeTheProgramRan) {
    const struct {
        const char* name;
        int failingStarts;
        DWORD error;
        int startCalls;
        bool started;
    } cases[] = {
        {"one internal error", 1, ERROR_INTERNAL_ERROR, 2, true},
        {"three internal errors", 3, ERROR_INTERNAL_ERROR, 4, true},
        {"four internal errors", 4, ERROR_INTERNAL_ERROR, 4, false},
        {"access denied", 1, ERROR_ACCESS_DENIED, 1, false},
    };
    const FunctionInPlace failing(&details::SetCreateProcessFunction, &FailSomeStarts);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startCalls = 0;
        failingStarts = c.failingStarts;
        startError = c.error;
        if (c.started) {
            const ChildResult child = RunChildRole(L"ExitWithSeven", std::vector<std::wstring>{});
            EXPECT_FALSE(child.timedOut);
            EXPECT_EQ(child.exitCode, 7u) << child.stdOut << child.stdErr;
        } else {
            try {
                (void)RunChildRole(L"ExitWithSeven", std::vector<std::wstring>{});
                ADD_FAILURE() << "the child started";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()),
                          "CreateProcessW failed with " + std::to_string(c.error));
            }
        }
        EXPECT_EQ(startCalls.load(), c.startCalls);
    }
}

// Entering the replaced start: the first call holds its start until `release` opens, so that
// a second start that began meanwhile shows.
std::atomic<int> startsInside{0};
Gate* firstInside = nullptr;
Gate* secondInside = nullptr;
Gate* release = nullptr;

BOOL WINAPI HoldTheFirstStart(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                              DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION) {
    if (++startsInside == 1) {
        firstInside->Open();
        (void)release->WaitFor(kStepLimitMs);
    } else {
        secondInside->Open();
    }
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}

// Under Wine a child started while another thread starts one can inherit the other's
// connection to the Wine server, and that other start's failure then takes as long as the
// child runs: the kit's starts must never overlap.
TEST(StartChild, StartsOneChildAtATime) {
    Gate first;
    Gate second;
    Gate open;
    firstInside = &first;
    secondInside = &second;
    release = &open;
    startsInside = 0;
    const FunctionInPlace held(&details::SetCreateProcessFunction, &HoldTheFirstStart);
    const auto start = [] {
        StartedChild child;
        EXPECT_EQ(StartChild(L"C:\\absent.exe", {}, {}, {}, child),
                  static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        EXPECT_FALSE(child.process);
    };
    TestJoinedThreads starts;
    starts.Start(start);
    ASSERT_TRUE(first.WaitFor(kStepLimitMs)) << "the first start did not begin";
    starts.Start(start);
    EXPECT_FALSE(second.WaitFor(kQuietWaitMs)) << "a second start began during the first";
    open.Open();
    starts.JoinWithin(kStepLimitMs, "the two starts to return");
    EXPECT_EQ(startsInside.load(), 2);
}

// A hung child must fail its test as timed out, and be gone before the test goes on.
TEST(RunChild, EndsAChildThatOutlivesItsTimeoutAndSaysSo) {
    ChildOptions options;
    options.timeoutMs = 2000;
    const ChildResult child = RunChildRole(L"Hang", std::vector<std::wstring>{}, options);
    EXPECT_TRUE(child.timedOut);
    // STILL_ACTIVE (259) for a child that still runs.
    EXPECT_EQ(child.exitCode, 0xDEADu) << "the child was not ended";
}

}  // namespace
