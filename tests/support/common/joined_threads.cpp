/*
 * Starts threads and waits for them, or for a condition, against a deadline. StartThread wraps the
 * work so that exceptions are reported and hands it to RunWork on the heap; JoinedThreads collects
 * the handles and joins them. A wait that runs out ends the process through FailHungWait, so code
 * after a wait can rely on its having succeeded.
 */
#include "tests/support/common/joined_threads.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "tests/support/common/wait_limits.h"
#include "winutil/crt_thread.h"

namespace {

// Takes over the heap-allocated function that StartThread released, and deletes it when the work
// is done.
unsigned __stdcall RunWork(void* argument) {
    const std::unique_ptr<std::function<void()>> work(
        static_cast<std::function<void()>*>(argument));
    (*work)();
    return 0;
}

// Runs `work`; an exception that leaves it is reported.
void RunReportingExceptions(const FailureReport& report, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        report(std::string("a thread ended with an exception: ") + e.what());
    } catch (...) {
        report("a thread ended with an exception");
    }
}

}  // namespace

UniqueHandle StartThread(const FailureReport& report, std::function<void()> work) {
    // The report is copied into the wrapper, since the thread may outlive the caller's reference.
    // Ownership is given up only after the thread has started.
    auto owned = std::make_unique<std::function<void()>>(
        [report, work = std::move(work)] { RunReportingExceptions(report, work); });
    UniqueHandle thread = StartCrtThread(&RunWork, owned.get());
    if (!thread) {
        FailAndEndTheProcess(report, "a thread could not be started");
    }
    (void)owned.release();  // the thread owns it now
    return thread;
}

void WaitUntil(const FailureReport& report, const std::function<bool()>& condition, DWORD limitMs,
               std::string_view what) {
    const ULONGLONG deadline = ::GetTickCount64() + limitMs;
    // The condition is tested before the clock, so it is checked at least once even with a limit
    // of 0.
    while (!condition()) {
        if (::GetTickCount64() >= deadline) {
            FailHungWait(report, limitMs, what);
        }
        ::Sleep(kPollIntervalMs);
    }
}

JoinedThreads::~JoinedThreads() {
    if (!threads_.empty()) {
        JoinWithin(kWorkLimitMs, "the threads to finish");
    }
}

void JoinedThreads::Start(std::function<void()> work) {
    threads_.push_back(StartThread(report_, std::move(work)));
}

void JoinedThreads::JoinWithin(DWORD limitMs, std::string_view what) {
    const ULONGLONG deadline = ::GetTickCount64() + limitMs;
    for (const UniqueHandle& thread : threads_) {
        const ULONGLONG now = ::GetTickCount64();
        // The threads share one deadline: with a limit of 1000 ms, if the first takes 700, the
        // second has 300 left. Past the deadline the wait is 0, which a thread already finished
        // still passes.
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        if (::WaitForSingleObject(thread.get(), left) != WAIT_OBJECT_0) {
            FailHungWait(report_, limitMs, what);
        }
    }
    // Closes the handles, so the destructor does not wait for these threads again.
    threads_.clear();
}
