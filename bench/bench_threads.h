// The threads of one part of the benchmark: C runtime threads, started as the tests start
// theirs, and joined with the benchmark's wait limit.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

class BenchThreads {
  public:
    BenchThreads() = default;
    BenchThreads(const BenchThreads&) = delete;
    BenchThreads& operator=(const BenchThreads&) = delete;
    // Joins what is still running, within kPartWaitLimitMs.
    ~BenchThreads();

    // Starts `work` on a thread of its own; a thread that cannot be started fails the run.
    void Start(std::function<void()> work);

    // Waits until every started thread has finished, at most `limitMs` in all; fails the run
    // naming `what` it waited for when they have not.
    void JoinWithin(DWORD limitMs, std::string_view what);

  private:
    std::vector<UniqueHandle> threads_;
};
