// The system calls that one accepted submission must make, done alone: what LogMessage
// would cost if the entry, its strings and its queue node were free.
#pragma once

#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

class SubmitFloor {
  public:
    SubmitFloor();

    // LoggerLock entered and left, the time, the thread id and the user name read under it.
    void Capture() noexcept;
    // The user-name lookup and the copy of the process user's SID, as identity_floor.h makes
    // them; the copy is freed at once.
    void UserName() noexcept;
    void UserSid() noexcept;
    // What one Push of the queue does: its mutex waited for and released, its event set.
    void Push() noexcept;

    void All() noexcept {
        Capture();
        UserSid();
        Push();
    }

    // The parts apart, to show where the floor goes.
    void Identity() noexcept {
        UserName();
        UserSid();
    }
    void WithoutIdentity() noexcept;

    // For a thread that stands in for the idle writer, waiting for what Push signals.
    HANDLE QueueMutex() const noexcept { return mutex_.get(); }
    HANDLE ItemAvailable() const noexcept { return event_.get(); }

  private:
    void CaptureTime() noexcept;

    UniqueHandle mutex_;
    UniqueHandle event_;
};
