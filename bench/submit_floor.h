// The system calls that one accepted submission must make, done alone: what LogMessage
// would cost if the entry, its copies of the texts and its queue node were free. The identity
// queries are LogMessage's own calls, so the floor cannot drift from them.
#pragma once

#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

class SubmitFloor {
  public:
    SubmitFloor();

    // LoggerLock entered and left, the time, the thread id and the user name read under it.
    void Capture();
    // The user-name lookup and the copy of the process user's SID, through the calls that
    // LogMessage makes; the copies are freed at once.
    void UserName();
    void UserSid() noexcept;
    // What one Push of the queue does: its mutex waited for and released, its event set.
    void Push() noexcept;

    void All() {
        Capture();
        UserSid();
        Push();
    }

    // The parts apart, to show where the floor goes.
    void Identity() {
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
