#include "tests/support/bounded_wait.h"

#include <process.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

constexpr DWORD kDefaultJoinLimitMs = 120000;

unsigned __stdcall RunWork(void* argument) {
    const std::unique_ptr<std::function<void()>> work(
        static_cast<std::function<void()>*>(argument));
    try {
        (*work)();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "a test thread ended with an exception: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "a test thread ended with an exception";
    }
    return 0;
}

// Starts `work` on a C runtime thread, which owns it, and hands back the thread's handle.
UniqueHandle StartThread(std::function<void()> work) {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    const uintptr_t thread = ::_beginthreadex(nullptr, 0, &RunWork, owned.get(), 0, nullptr);
    if (thread == 0) {
        throw std::runtime_error("_beginthreadex failed");
    }
    (void)owned.release();  // the thread owns it now
    // NOLINTNEXTLINE(performance-no-int-to-ptr): _beginthreadex returns the handle as an integer.
    return UniqueHandle(reinterpret_cast<HANDLE>(thread));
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
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (const UniqueHandle& thread : threads_) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        if (::WaitForSingleObject(thread.get(), left) != WAIT_OBJECT_0) {
            FailHungWait(timeoutMs, what);
        }
    }
    threads_.clear();
}

void WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs, const std::string& what) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (::GetTickCount64() >= deadline) {
            FailHungWait(timeoutMs, what);
        }
        ::Sleep(5);
    }
}

void FailHungWait(DWORD timeoutMs, const std::string& what) {
    ADD_FAILURE() << "timed out after " << timeoutMs << " ms waiting for " << what;
    std::fflush(stdout);
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), 3);
    std::abort();  // not reached
}
