// A barrier that its threads pass together within a few hundred nanoseconds, so that the
// calls timed right behind it really start at the same moment. Waiting threads spin a while
// and then give up their time slice, so more threads than cores still get through.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

#include "bench/figures.h"
#include "tests/support/common/joined_threads.h"
#include "tests/support/common/wait_limits.h"
#include "winutil/windows_api.h"

// Spins until `done()` holds, yielding the processor as SpinBarrier does. Once it yields, it
// also watches the clock, and fails the run naming `what` it waited for when `done()` has not
// held within kWorkLimitMs. Not the kit's WaitUntil, which sleeps between its checks: a wait
// between timed rounds must end the moment its condition holds, or each round would start
// after a sleep of the waiting thread's own.
template <typename Done>
void SpinUntil(Done&& done, std::string_view what) {
    constexpr unsigned kSpinsBeforeYielding = 4000;
    ULONGLONG deadline = 0;
    for (unsigned spins = 0; !done(); ++spins) {
        if (spins < kSpinsBeforeYielding) {
            YieldProcessor();
            continue;
        }
        if (spins == kSpinsBeforeYielding) {
            deadline = ::GetTickCount64() + kWorkLimitMs;
        } else if (::GetTickCount64() >= deadline) {
            FailHungWait(&PrintFailure, kWorkLimitMs, what);
        }
        ::SwitchToThread();
    }
}

class SpinBarrier {
  public:
    // `what` names the moment its threads wait for, for a wait that runs out.
    SpinBarrier(size_t parties, std::string_view what) noexcept : parties_(parties), what_(what) {}
    SpinBarrier(const SpinBarrier&) = delete;
    SpinBarrier& operator=(const SpinBarrier&) = delete;

    void ArriveAndWait() noexcept {
        const size_t generation = generation_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == parties_) {
            arrived_.store(0, std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_acq_rel);
            return;
        }
        SpinUntil([&] { return generation_.load(std::memory_order_acquire) != generation; }, what_);
    }

  private:
    const size_t parties_;
    const std::string_view what_;
    std::atomic<size_t> arrived_{0};
    std::atomic<size_t> generation_{0};
};
