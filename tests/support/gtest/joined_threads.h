// The GoogleTest face of tests/support/common/joined_threads.h: its threads and waits with a
// test's failure as their FailureReport (tests/support/gtest/failure_report.h), and calls that
// might hang run on a thread of their own. Each failure is reported at the line of the test
// that called the kit (the default `where`).
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string_view>
#include <utility>

#include "tests/support/common/joined_threads.h"
#include "tests/support/common/start_line.h"
#include "tests/support/common/wait_limits.h"
#include "tests/support/gtest/caller_line.h"
#include "tests/support/gtest/failure_report.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

// Threads of one test, joined with a limit; an exception that leaves one fails the test, and a
// wait that runs out fails it and ends the process, each at the line that made the threads.
class TestJoinedThreads : public JoinedThreads {
  public:
    explicit TestJoinedThreads(CallerLine where = {}) : JoinedThreads(TestFailureAt(where)) {}
};

inline void WaitUntil(const std::function<bool()>& condition, DWORD limitMs, std::string_view what,
                      CallerLine where = {}) {
    WaitUntil(TestFailureAt(where), condition, limitMs, what);
}

// A call running on a thread of its own (StartOnThread) and its result. The thread is
// joined, not only its result awaited: the result is ready while the thread is still on its
// way out, and a thread still running as the test binary ends can get it killed there under
// Wine. So EndedWithin waits for the thread's end, and get() and the destructor wait for it
// too, within kWorkLimitMs: a call that still runs then may use what the test destroys next,
// so such a wait that runs out fails the test and ends the process (FailHungWait).
template <typename Result>
class ThreadCall {
  public:
    ThreadCall(std::future<Result> result, UniqueHandle thread, FailureReport report) noexcept
        : result_(std::move(result)), thread_(std::move(thread)), report_(std::move(report)) {}
    ThreadCall(ThreadCall&&) noexcept = default;
    ThreadCall& operator=(ThreadCall&&) = delete;
    ThreadCall(const ThreadCall&) = delete;
    ThreadCall& operator=(const ThreadCall&) = delete;
    ~ThreadCall() {
        if (thread_) {
            Join();
        }
    }

    // True when the call has returned and its thread has ended within `limitMs`.
    [[nodiscard]] bool EndedWithin(DWORD limitMs) const noexcept {
        return !thread_ || ::WaitForSingleObject(thread_.get(), limitMs) == WAIT_OBJECT_0;
    }

    // The call's result (or its exception), once its thread has ended; at most once.
    Result get() {
        Join();
        return result_.get();
    }

  private:
    void Join() {
        if (!EndedWithin(kWorkLimitMs)) {
            FailHungWait(report_, kWorkLimitMs, "the thread of a call to end");
        }
        thread_.reset();
    }

    std::future<Result> result_;
    UniqueHandle thread_;
    FailureReport report_;
};

// Runs `work` on a thread of its own. A hung call must fail the test, not hang it, so the
// caller waits for it with a limit (EndedWithin) before it takes the result. A thread that
// cannot start, or a wait for its end that runs out, fails the test at `where`.
template <typename Work>
auto StartOnThread(Work work, CallerLine where = {}) {
    using Result = decltype(work());
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    std::future<Result> result = task->get_future();
    FailureReport report = TestFailureAt(where);
    UniqueHandle thread = StartThread(report, [task] { (*task)(); });
    return ThreadCall<Result>(std::move(result), std::move(thread), std::move(report));
}
