// The GoogleTest side of tests/support/joined_threads.h: its threads and waits with a test's
// failure as their failure policy, and calls that might hang run on a thread of their own.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string_view>
#include <utility>

#include "tests/support/joined_threads.h"
#include "tests/support/start_line.h"
#include "tests/support/wait_limits.h"

// Fails the running test with `what` and returns (ADD_FAILURE).
void ReportTestFailure(std::string_view what);

// Threads of one test, joined with a limit; an exception that leaves one fails the test, and a
// wait that runs out fails it and ends the process.
class TestThreads : public JoinedThreads {
  public:
    TestThreads() noexcept : JoinedThreads(&ReportTestFailure) {}
};

[[noreturn]] inline void FailHungWait(DWORD limitMs, std::string_view what) {
    FailHungWait(&ReportTestFailure, limitMs, what);
}

inline void WaitUntil(const std::function<bool()>& condition, DWORD limitMs,
                      std::string_view what) {
    WaitUntil(&ReportTestFailure, condition, limitMs, what);
}

// Runs `work` on a thread of its own and returns its result's future. A hung call must fail
// the test, not hang it, so nobody joins the thread, and the caller waits on the future with
// a limit (ReadyWithin).
template <typename Work>
auto StartOnThread(Work work) {
    auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
    auto result = task->get_future();
    StartDetachedThread(&ReportTestFailure, [task] { (*task)(); });
    return result;
}

// True when `result` is ready within `limitMs`.
template <typename Result>
[[nodiscard]] bool ReadyWithin(const std::future<Result>& result, DWORD limitMs) {
    return result.wait_for(std::chrono::milliseconds(limitMs)) == std::future_status::ready;
}
