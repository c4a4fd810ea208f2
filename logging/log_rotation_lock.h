// A lock that every process rotating one log holds around the second size test and the rename,
// so that no process renames a file that another has just moved aside and replaced.
#pragma once

#include <string>

#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

class [[nodiscard]] LogRotationLock {
  public:
    // Waits at most `timeoutMs` for the lock of the log at `logPath`. A lock that cannot be
    // had in time (or at all) is not held, and the caller goes on without it.
    LogRotationLock(const std::wstring& logPath, DWORD timeoutMs) noexcept;
    ~LogRotationLock();
    LogRotationLock(const LogRotationLock&) = delete;
    LogRotationLock& operator=(const LogRotationLock&) = delete;

    [[nodiscard]] bool Held() const noexcept { return held_; }

  private:
    UniqueHandle mutex_;
    bool held_ = false;
};

namespace details {

// The name of the lock of `logPath`: the same for every spelling of one full path, whatever
// the letter case, and short enough for an object name however long the path is.
std::wstring LogRotationLockName(const std::wstring& logPath);

}  // namespace details
