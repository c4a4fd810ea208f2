#include "bench/figures.h"

#include <intrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "winutil/windows_api.h"

namespace {

double ticksPerNanosecond = 1.0;

std::int64_t PerformanceCounter() noexcept {
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

}  // namespace

void Stopwatch::Calibrate() {
    LARGE_INTEGER frequency{};
    ::QueryPerformanceFrequency(&frequency);
    const std::int64_t counterStart = PerformanceCounter();
    const Ticks ticksStart = Now();
    ::Sleep(200);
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

void Samples::Append(const Samples& other) {
    values_.insert(values_.end(), other.values_.begin(), other.values_.end());
}

double Samples::Quantile(double fraction) const {
    if (values_.empty()) {
        return 0.0;
    }
    std::vector<double> sorted = values_;
    const double wanted = std::ceil(fraction * static_cast<double>(sorted.size()));
    const size_t rank = std::min(sorted.size(), static_cast<size_t>(std::max(1.0, wanted))) - 1;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(rank),
                     sorted.end());
    return sorted[rank];
}

void PrintFigure(std::string_view name, double value, std::string_view unit) {
    const bool small = std::fabs(value) < 100.0 && value != std::floor(value);
    std::printf("%.*s: %.*f %.*s\n", static_cast<int>(name.size()), name.data(), small ? 2 : 0,
                value, static_cast<int>(unit.size()), unit.data());
    std::fflush(stdout);
}

void PrintRatio(std::string_view name, double numerator, double denominator) {
    PrintFigure(name, denominator > 0.0 ? numerator / denominator : 0.0, "x");
}

void PrintFailure(std::string_view what) {
    std::printf("FAILED: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stdout);
}

void PrintNote(std::string_view what) {
    std::printf("note: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stdout);
}
