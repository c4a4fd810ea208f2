/*
 * Keeps durations in the order they were added and picks quantiles from a copy, since nth_element
 * reorders its input.
 */
#include "bench/samples.h"

#include <algorithm>
#include <cmath>

void Samples::Append(const Samples& other) {
    values_.insert(values_.end(), other.values_.begin(), other.values_.end());
}

double Samples::Quantile(double fraction) const {
    if (values_.empty()) {
        return 0.0;
    }
    std::vector<double> sorted = values_;
    const double wanted = std::ceil(fraction * static_cast<double>(sorted.size()));
    // Four samples at 0.5 give rank 2, index 1: the lower middle value, not an average.
    const size_t rank = std::min(sorted.size(), static_cast<size_t>(std::max(1.0, wanted))) - 1;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(rank),
                     sorted.end());
    return sorted[rank];
}
