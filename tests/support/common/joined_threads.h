// Threads of a test or of the benchmark, joined with a limit, and waits on a condition. Both
// report their failures through the program's own FailureReport
// (tests/support/common/failure_report.h).
//
// C runtime threads, not std::thread: under Wine, a std::thread started after an exception
// has been thrown has been seen not to start within any limit while the machine was loaded.
// And no std::latch, std::barrier or std::atomic::wait either: this toolchain's waiting code
// behind them now and then loses a wake-up under Wine, so the kit waits on Win32 objects only
// (threads, and the events of tests/support/common/start_line.h); the one exception is
// WaitUntil, which polls a state that no object signals.
#pragma once

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/common/failure_report.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

// Returns once `condition` holds, checking it every few milliseconds, for a state that no
// object signals; fails as FailHungWait does when it does not hold within `limitMs`.
void WaitUntil(const FailureReport& report, const std::function<bool()>& condition, DWORD limitMs,
               std::string_view what);

// Starts `work` on a C runtime thread and gives its handle, which the caller waits on before
// the thread's objects go: a thread still running as the program ends, even one past the last
// line of its work, can get the process killed on its way out under Wine. An exception that
// leaves `work` is reported; a thread that cannot be started is reported and ends the process
// with exit code 3.
[[nodiscard]] UniqueHandle StartThread(const FailureReport& report, std::function<void()> work);

class JoinedThreads {
  public:
    explicit JoinedThreads(FailureReport report) noexcept : report_(std::move(report)) {}
    JoinedThreads(const JoinedThreads&) = delete;
    JoinedThreads& operator=(const JoinedThreads&) = delete;
    // Joins what is still running, within kWorkLimitMs.
    ~JoinedThreads();

    // Starts `work` on a thread of its own. An exception that leaves it is reported and ends
    // the thread; a thread that cannot be started is reported and ends the process with exit
    // code 3, since the threads started before it may wait for it.
    void Start(std::function<void()> work);

    // Waits until every started thread has finished, at most `limitMs` in all; fails as
    // FailHungWait does, naming `what` it waited for, when they have not.
    void JoinWithin(DWORD limitMs, std::string_view what);

  private:
    FailureReport report_;
    std::vector<UniqueHandle> threads_;
};
