/*
 * Gives tests threads, gates and polling loops whose waits have a limit. Work passed to Start goes
 * through StartThread, which turns an escaping exception into a test failure, and its handle stays
 * in threads_ until a join succeeds. A Gate or StartLine that runs out of time returns false and
 * leaves the verdict to its caller, while JoinWithin and WaitUntil end in FailHungWait, which does
 * not return.
 */
#include "tests/support/bounded_wait.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/crt_thread.h"

namespace {

constexpr DWORD kDefaultJoinLimitMs = 120000;

// Runs `work`; an exception that leaves it fails the test.
void RunReportingExceptions(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "a test thread ended with an exception: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "a test thread ended with an exception";
    }
}

// A thread of the test: an exception that leaves `work` fails the test, and a thread that
// cannot be started throws.
UniqueHandle StartThread(std::function<void()> work) {
    // The catch has to sit inside the new thread, since an exception cannot cross to the thread
    // that started it.
    UniqueHandle thread =
        StartCrtThread([work = std::move(work)] { RunReportingExceptions(work); });
    if (!thread) {
        throw std::runtime_error("_beginthreadex failed");
    }
    return thread;
}

}  // namespace

Gate::Gate() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!event_) {
        throw std::runtime_error("CreateEventW failed");
    }
}

void Gate::Open() noexcept {
    ::SetEvent(event_.get());
}

bool Gate::WaitFor(DWORD timeoutMs) const noexcept {
    return ::WaitForSingleObject(event_.get(), timeoutMs) == WAIT_OBJECT_0;
}

bool StartLine::ArriveAndWait(DWORD timeoutMs) noexcept {
    // fetch_sub returns the value before the subtraction: with a count of 3 the arrivals see 3, 2
    // and 1, and the one that sees 1 opens the gate. The count is never reset, so a line serves
    // one start.
    if (waiting_.fetch_sub(1) == 1) {
        allArrived_.Open();
    }
    return allArrived_.WaitFor(timeoutMs);
}

TestThreads::~TestThreads() {
    if (!threads_.empty()) {
        JoinWithin(kDefaultJoinLimitMs, "the threads of the test to finish");
    }
}

void StartDetachedThread(std::function<void()> work) {
    (void)StartThread(std::move(work));  // closing the handle leaves the thread running
}

void TestThreads::Start(std::function<void()> work) {
    threads_.push_back(StartThread(std::move(work)));
}

void TestThreads::JoinWithin(DWORD timeoutMs, const std::string& what) {
    if (!JoinThreadsWithin(threads_, timeoutMs)) {
        FailHungWait(timeoutMs, what);
    }
    // Emptying the list keeps the destructor from joining these threads again.
    threads_.clear();
}

void WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs, const std::string& what) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    while (!condition()) {
        // The deadline is looked at only after the condition failed, so even a limit of 0 checks
        // the condition once.
        if (::GetTickCount64() >= deadline) {
            FailHungWait(timeoutMs, what);
        }
        ::Sleep(5);
    }
}

void FailHungWait(DWORD timeoutMs, const std::string& what) {
    ADD_FAILURE() << "timed out after " << timeoutMs << " ms waiting for " << what;
    // TerminateProcess does not flush the C runtime's buffers, so the failure message would be
    // lost without these flushes.
    std::fflush(stdout);
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), 3);
    std::abort();  // not reached
}
