// The rotation lock's process-wide policy put into a state of a test's own: whether a wait of
// this process has run out, after which no rotation waits for the lock. A test that lets a
// wait run out leaves it set, and every later test of the binary would then rotate without
// waiting; the guard puts it back as the test found it, on every way out of the test.
#pragma once

#include "logging/log_rotation_lock.h"

class RotationLockPolicyGuard {
  public:
    // Saves the flag, then starts as a fresh run does: the next rotation waits for the lock.
    RotationLockPolicyGuard() noexcept : saved_(details::RotationLockStuck()) {
        details::SetRotationLockStuck(false);
    }
    ~RotationLockPolicyGuard() { details::SetRotationLockStuck(saved_); }
    RotationLockPolicyGuard(const RotationLockPolicyGuard&) = delete;
    RotationLockPolicyGuard& operator=(const RotationLockPolicyGuard&) = delete;

  private:
    bool saved_;
};
