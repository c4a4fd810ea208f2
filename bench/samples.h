// The statistics of the benchmark's timed calls: medians and quantiles of their durations.
#pragma once

#include <cstddef>
#include <vector>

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
