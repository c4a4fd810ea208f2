// A barrier that its threads pass together within a few hundred nanoseconds, so that the
// calls timed right behind it really start at the same moment. Waiting threads spin a while
// and then give up their time slice, so more threads than cores still get through.
#pragma once

#include <atomic>
#include <cstddef>

#include "winutil/windows_api.h"

// Spins until `done()` holds, yielding the processor as SpinBarrier does.
template <typename Done>
void SpinUntil(Done&& done) {
    for (unsigned spins = 0; !done(); ++spins) {
        if (spins < 4000) {
            YieldProcessor();
        } else {
            ::SwitchToThread();
        }
    }
}

class SpinBarrier {
  public:
    explicit SpinBarrier(size_t parties) noexcept : parties_(parties) {}
    SpinBarrier(const SpinBarrier&) = delete;
    SpinBarrier& operator=(const SpinBarrier&) = delete;

    void ArriveAndWait() noexcept {
        const size_t generation = generation_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == parties_) {
            arrived_.store(0, std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_acq_rel);
            return;
        }
        SpinUntil([&] { return generation_.load(std::memory_order_acquire) != generation; });
    }

  private:
    const size_t parties_;
    std::atomic<size_t> arrived_{0};
    std::atomic<size_t> generation_{0};
};
