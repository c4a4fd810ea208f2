// Waiting in tests, always with a limit, on Win32 objects only. This toolchain's std::latch
// (and std::barrier, std::counting_semaphore, std::atomic::wait, which share its waiting
// code) now and then loses a wake-up under Wine, and an unbounded join then holds the test
// until ctest's timeout. So tests gate their threads with the types below, and a wait that
// runs out becomes a failure that names what it waited for.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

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

// Threads of one test, joined with a limit. When a thread has not finished in time, the test
// fails with a message that names what it waited for, and the process ends there: the
// threads still use the test's objects, so the test can neither return nor wait on.
class TestThreads {
  public:
    TestThreads() = default;
    TestThreads(const TestThreads&) = delete;
    TestThreads& operator=(const TestThreads&) = delete;
    // Joins what is still running, with a limit of two minutes.
    ~TestThreads();

    // Starts `work` on a thread of its own. An exception that leaves it fails the test.
    void Start(std::function<void()> work);

    // Waits until every started thread has finished, at most `timeoutMs` in all.
    void JoinWithin(DWORD timeoutMs, const std::string& what);

  private:
    std::vector<UniqueHandle> threads_;
};

// Returns once `condition` holds, checking it every few milliseconds, for a state that no
// object of the test signals; fails as FailHungWait does when it does not hold in time.
void WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs, const std::string& what);

// Starts `work` on a C runtime thread that nobody joins (see StartOnThread for a result and a
// limit). An exception that leaves it fails the test.
void StartDetachedThread(std::function<void()> work);

// Fails the test with "timed out after ... waiting for <what>" and ends the process with
// exit code 3, for a wait whose threads or objects cannot be left behind.
[[noreturn]] void FailHungWait(DWORD timeoutMs, const std::string& what);
