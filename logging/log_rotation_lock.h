// A lock that every process rotating one log holds around the second size test and the rename,
// so that no process renames a file that another has just moved aside and replaced.
#pragma once

#include <string>

#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

class [[nodiscard]] LogRotationLock {
  public:
    // Waits for the lock of the log at `logPath` as a rotation does, under the process's
    // policy: a short while (details::RotationLockWaitMs), and not at all once a wait of
    // this process has run out, which this wait then marks when it runs out itself. Rotations
    // take milliseconds: a lock held longer belongs to a run that hangs (or sits in a
    // debugger), and the writer holds LoggerLock meanwhile, so every thread that logs waits
    // with it.
    explicit LogRotationLock(const std::wstring& logPath) noexcept;
    // Waits at most `timeoutMs` for the lock of the log at `logPath`. A lock that cannot be
    // had in time (or at all) is not held, and the caller goes on without it. A lock that a
    // run left behind when it ended inside its rotation (an abandoned mutex) is held: that
    // run will never let go of it, and no one else could take it.
    LogRotationLock(const std::wstring& logPath, DWORD timeoutMs) noexcept;
    ~LogRotationLock();
    LogRotationLock(const LogRotationLock&) = delete;
    LogRotationLock& operator=(const LogRotationLock&) = delete;

    [[nodiscard]] bool Held() const noexcept { return held_; }
    // The wait ran out while another holder had the lock.
    [[nodiscard]] bool TimedOut() const noexcept { return timedOut_; }

  private:
    UniqueHandle mutex_;
    bool held_ = false;
    bool timedOut_ = false;
};

namespace details {

// How long the next rotation waits for the lock: 1000 ms, and 0 once a wait of this process
// has run out (the holder is then taken to be stuck, and later rotations only try the lock).
DWORD RotationLockWaitMs() noexcept;

// Whether a wait of this process has run out; the setter is for tests, which put it back as
// they found it (tests/support/common/rotation_lock_policy_guard.h).
bool RotationLockStuck() noexcept;
void SetRotationLockStuck(bool stuck) noexcept;

// The name of the lock of `logPath`: the same for every spelling of one full path, whatever
// the letter case, and short enough for an object name however long the path is.
std::wstring LogRotationLockName(const std::wstring& logPath);

}  // namespace details
