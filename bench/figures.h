// Timing, statistics and the printed form of the benchmark's figures.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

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

// Durations of many calls, in nanoseconds.
class Samples {
  public:
    void Reserve(size_t count) { values_.reserve(count); }
    void Add(double nanoseconds) { values_.push_back(nanoseconds); }
    void Append(const Samples& other);

    // The value below which `fraction` of the samples lie (nearest rank); 0 without samples.
    double Quantile(double fraction) const;
    double Median() const { return Quantile(0.5); }

  private:
    std::vector<double> values_;
};

// One line of the report: "name: value unit". Values are rounded to whole units; ratios and
// other small values keep two decimals.
void PrintFigure(std::string_view name, double value, std::string_view unit);
void PrintRatio(std::string_view name, double numerator, double denominator);

// A line that reports a failed check: entries lost, or a figure that could not be taken.
void PrintFailure(std::string_view what);
// A line that tells something about how a figure was taken.
void PrintNote(std::string_view what);
