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
    // The user-name lookup: a size query, then the name.
    void UserName() noexcept;
    // The copy of the process user's SID: the token opened, its user asked for by size and
    // then read, the SID checked, measured and copied into a calloc block, the token closed.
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
