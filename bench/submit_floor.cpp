/*
 * Repeats a submission's system calls on an unnamed mutex and event of its own, but under the
 * logger's real LoggerLock, so a running writer can still delay it.
 */
#include "bench/submit_floor.h"

#include <string>

#include "logging/logger.h"
#include "winutil/critical_section.h"
#include "winutil/identity.h"
#include "winutil/unique_handle.h"

// The event is auto-reset, so several Push calls with no waiter leave just one pending signal.
SubmitFloor::SubmitFloor()
    : mutex_(::CreateMutexW(nullptr, FALSE, nullptr)),
      event_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

void SubmitFloor::CaptureTime() noexcept {
    FILETIME time;
    ::GetSystemTimeAsFileTime(&time);
    // Volatile, so that the unused id is still stored.
    volatile DWORD threadId = ::GetCurrentThreadId();
    (void)threadId;
}

void SubmitFloor::Capture() {
    CriticalSectionGuard lock(LoggerLock());
    CaptureTime();
    UserName();
}

void SubmitFloor::WithoutIdentity() noexcept {
    {
        // Left before Push, as in All.
        CriticalSectionGuard lock(LoggerLock());
        CaptureTime();
    }
    Push();
}

void SubmitFloor::UserName() {
    std::wstring name;
    (void)GetCurrentUserName(name);
}

void SubmitFloor::UserSid() noexcept {
    PSID sid = nullptr;
    (void)GetProcessUserSid(&sid);
    const UniqueCrtMemory owner(sid);
}

void SubmitFloor::Push() noexcept {
    if (::WaitForSingleObject(mutex_.get(), INFINITE) == WAIT_OBJECT_0) {
        ::ReleaseMutex(mutex_.get());
    }
    ::SetEvent(event_.get());
}
