#include "bench/submit_floor.h"

#include "bench/identity_floor.h"
#include "logging/logger.h"
#include "winutil/critical_section.h"

SubmitFloor::SubmitFloor()
    : mutex_(::CreateMutexW(nullptr, FALSE, nullptr)),
      event_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

void SubmitFloor::CaptureTime() noexcept {
    FILETIME time;
    ::GetSystemTimeAsFileTime(&time);
    volatile DWORD threadId = ::GetCurrentThreadId();
    (void)threadId;
}

void SubmitFloor::Capture() noexcept {
    CriticalSectionGuard lock(LoggerLock());
    CaptureTime();
    UserName();
}

void SubmitFloor::WithoutIdentity() noexcept {
    {
        CriticalSectionGuard lock(LoggerLock());
        CaptureTime();
    }
    Push();
}

void SubmitFloor::UserName() noexcept {
    wchar_t name[kUserNameCapacity];
    (void)LookUpUserName(name);
}

void SubmitFloor::UserSid() noexcept {
    (void)CopyUserSid();
}

void SubmitFloor::Push() noexcept {
    if (::WaitForSingleObject(mutex_.get(), INFINITE) == WAIT_OBJECT_0) {
        ::ReleaseMutex(mutex_.get());
    }
    ::SetEvent(event_.get());
}
