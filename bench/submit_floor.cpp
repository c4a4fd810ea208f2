#include "bench/submit_floor.h"

#include <cstdlib>
#include <iterator>

#define SECURITY_WIN32
#include <secext.h>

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
    wchar_t name[256];
    ULONG size = 0;
    ::GetUserNameExW(NameSamCompatible, nullptr, &size);
    size = static_cast<ULONG>(std::size(name));
    ::GetUserNameExW(NameSamCompatible, name, &size);
}

void SubmitFloor::UserSid() noexcept {
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) {
        return;
    }
    DWORD needed = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &needed);
    UniqueCrtMemory user(std::calloc(needed, 1));
    if (!user || !::GetTokenInformation(token.get(), TokenUser, user.get(), needed, &needed)) {
        return;
    }
    const PSID sid = static_cast<TOKEN_USER*>(user.get())->User.Sid;
    if (!::IsValidSid(sid)) {
        return;
    }
    const DWORD length = ::GetLengthSid(sid);
    UniqueCrtMemory copy(std::calloc(length, 1));
    if (copy) {
        ::CopySid(length, copy.get(), sid);
    }
}

void SubmitFloor::Push() noexcept {
    if (::WaitForSingleObject(mutex_.get(), INFINITE) == WAIT_OBJECT_0) {
        ::ReleaseMutex(mutex_.get());
    }
    ::SetEvent(event_.get());
}
