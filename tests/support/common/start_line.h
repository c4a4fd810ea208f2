// Gating threads on Win32 objects, each wait with a limit (tests/support/common/joined_threads.h
// says why not std::latch and its kin).
#pragma once

#include <atomic>

#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

// A gate that starts closed and, once opened, stays open (a manual-reset event).
class Gate {
  public:
    Gate();
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    void Open() noexcept;
    // True when the gate was open within `timeoutMs`.
    [[nodiscard]] bool WaitFor(DWORD timeoutMs) const noexcept;

  private:
    UniqueHandle event_;
};

// A start line for `count` threads: each one arrives and waits until all have arrived, so
// that they start their work together.
class StartLine {
  public:
    explicit StartLine(int count) : waiting_(count) {}
    StartLine(const StartLine&) = delete;
    StartLine& operator=(const StartLine&) = delete;

    // True when every thread arrived within `timeoutMs`.
    [[nodiscard]] bool ArriveAndWait(DWORD timeoutMs) noexcept;

  private:
    std::atomic<int> waiting_;
    Gate allArrived_;
};
