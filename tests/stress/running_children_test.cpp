#include "tests/stress/running_children.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/common/temp_dir.h"
#include "tests/support/common/wait_limits.h"
#include "tests/support/gtest/child_role.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

namespace {

// Its argument: the exit code.
CHILD_ROLE(ExitWith) {
    return std::stoi(argument);
}

// Its argument: the name of an event that it sets before it ends with 0.
CHILD_ROLE(SignalThenExit) {
    const UniqueHandle signal(::OpenEventW(EVENT_MODIFY_STATE, FALSE, argument.c_str()));
    EXPECT_TRUE(signal) << ::GetLastError();
    return signal && ::SetEvent(signal.get()) ? 0 : 1;
}

// Its argument: the id of the process that started it, whose end it waits for.
CHILD_ROLE(OutliveTheParent) {
    const UniqueHandle parent(
        ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(argument))));
    return parent && ::WaitForSingleObject(parent.get(), kWorkLimitMs) == WAIT_OBJECT_0 ? 0 : 1;
}

// A wait for a signal that never comes while its child lives, in a process of its own, since
// the hang ends that process.
CHILD_ROLE(WaitForASignalNobodyGives) {
    RunningChildren children;
    children.Start(L"OutliveTheParent", {std::to_wstring(::GetCurrentProcessId())});
    const UniqueHandle never(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    (void)children.WaitForSignal(never.get(), kQuietWaitMs, "a signal nobody gives");
    return 4;  // not reached when the wait fails as it should
}

std::wstring EventName(const wchar_t* what) {
    return L"energyconv-running-children-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + what;
}

// The failures that `work` reports, on any thread.
template <typename Work>
std::vector<std::string> FailuresOf(Work work) {
    testing::TestPartResultArray failures;
    {
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        work();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < failures.size(); ++i) {
        messages.emplace_back(failures.GetTestPartResult(i).message());
    }
    return messages;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(RunningChildren, WaitForSignalReturnsOnceTheSignalComes) {
    const std::wstring name = EventName(L"signal");
    const UniqueHandle signal(::CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
    ASSERT_TRUE(signal) << ::GetLastError();
    RunningChildren children;
    children.Start(L"SignalThenExit", {name});
    EXPECT_TRUE(children.WaitForSignal(signal.get(), kWorkLimitMs, "the child's signal"));
    children.JoinWithin(kWorkLimitMs, "the child to end");
}

// Its argument: the exit code of the child it waits on for a signal that child never gives.
// Prints whether the signal was taken as given; the failures are its own.
CHILD_ROLE(WaitForTheSignalOfAChildThatEnds) {
    const UniqueHandle never(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    RunningChildren children;
    children.Start(L"ExitWith", {argument});
    const bool signalled = children.WaitForSignal(never.get(), kWorkLimitMs, "the child's signal");
    std::printf("signalled: %d\n", signalled ? 1 : 0);
    children.JoinWithin(kWorkLimitMs, "the child to end");
    return 0;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A child that ends before its signal would otherwise leave the test waiting out the limit,
// and its exit code and output are what tell why. (In a process of its own: a wait that
// missed the child's end runs out and ends the process, and its message must show.)
TEST(RunningChildren, NamesAChildThatEndsBeforeItSignalsAtOnceAndOnlyOnce) {
    ChildOptions beyondTheWait;
    beyondTheWait.timeoutMs = kBurstLimitMs;
    const ChildResult result =
        RunChildRole(L"WaitForTheSignalOfAChildThatEnds", L"5", beyondTheWait);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1u) << result.stdOut;
    EXPECT_TRUE(Contains(result.stdOut, "signalled: 0")) << result.stdOut;
    EXPECT_EQ(Occurrences(result.stdOut,
                          "child 0 (ExitWith) ended while the test waited for the "
                          "child's signal: exit code 5"),
              1u)
        << result.stdOut;
    EXPECT_FALSE(Contains(result.stdOut, "failed: exit code 5")) << result.stdOut;
}

// A stress child that failed would otherwise pass unseen: its own checks fail only itself.
TEST(RunningChildren, FailTheTestForEachChildThatDidNotEndWithZero) {
    const std::vector<std::string> failures = FailuresOf([] {
        RunningChildren children;
        children.Start(L"ExitWith", {L"0"});
        children.Start(L"ExitWith", {L"7"});
        children.Start(L"ExitWith", {L"0"});
        children.Start(L"ExitWith", {L"9"});
        children.JoinWithin(kWorkLimitMs, "the children to end");
    });
    ASSERT_EQ(failures.size(), 2u) << testing::PrintToString(failures);
    EXPECT_TRUE(Contains(failures[0], "child 1 (ExitWith) failed: exit code 7")) << failures[0];
    EXPECT_TRUE(Contains(failures[1], "child 3 (ExitWith) failed: exit code 9")) << failures[1];
}

TEST(RunningChildren, ASignalThatNeverComesWhileTheChildrenLiveEndsTheProcessNamingIt) {
    // The role's process ends while its own child still runs, so the temporary folders of that
    // start are never removed by it: they go into a folder of this test's, removed here.
    const TempDir temporary;
    ChildOptions temporaryOfOurs;
    temporaryOfOurs.environment = {{L"TMP", temporary.Path()}, {L"TEMP", temporary.Path()}};
    const ChildResult result =
        RunChildRole(L"WaitForASignalNobodyGives", std::vector<std::wstring>{}, temporaryOfOurs);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 3u) << result.stdOut;
    EXPECT_TRUE(Contains(result.stdOut, "timed out after " + std::to_string(kQuietWaitMs) +
                                            " ms waiting for a signal nobody gives"))
        << result.stdOut;
}

}  // namespace
