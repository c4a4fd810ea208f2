// The benchmark's clock: elapsed time in nanoseconds from the processor's time-stamp counter.
#pragma once

#include <cstdint>

// Elapsed time in nanoseconds from the processor's time-stamp counter, scaled against the
// performance counter once at start-up. Under Wine the performance counter ticks at 10 MHz
// and one query costs more than 100 ns, too coarse for calls that take a microsecond.
class Stopwatch {
  public:
    using Ticks = std::uint64_t;

    static void Calibrate();
    static Ticks Now() noexcept;
    static double Nanoseconds(Ticks from, Ticks to) noexcept;
    static double Seconds(Ticks from, Ticks to) noexcept { return Nanoseconds(from, to) / 1e9; }
};
