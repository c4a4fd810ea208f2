#include "bench/stopwatch.h"

#include <intrin.h>

#include "winutil/windows_api.h"

namespace {

double ticksPerNanosecond = 1.0;

std::int64_t PerformanceCounter() noexcept {
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Long enough for both clocks to count far beyond their resolution; the span is measured, not
// assumed, so its length does not enter the result.
constexpr DWORD kCalibrationSpanMs = 200;

}  // namespace

void Stopwatch::Calibrate() {
    LARGE_INTEGER frequency{};
    ::QueryPerformanceFrequency(&frequency);
    const std::int64_t counterStart = PerformanceCounter();
    const Ticks ticksStart = Now();
    ::Sleep(kCalibrationSpanMs);
    const std::int64_t counterEnd = PerformanceCounter();
    const Ticks ticksEnd = Now();
    const double nanoseconds = static_cast<double>(counterEnd - counterStart) * 1e9 /
                               static_cast<double>(frequency.QuadPart);
    ticksPerNanosecond = static_cast<double>(ticksEnd - ticksStart) / nanoseconds;
}

Stopwatch::Ticks Stopwatch::Now() noexcept {
    return __rdtsc();
}

double Stopwatch::Nanoseconds(Ticks from, Ticks to) noexcept {
    return to > from ? static_cast<double>(to - from) / ticksPerNanosecond : 0.0;
}
