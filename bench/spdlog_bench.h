// The same entries written by spdlog, asynchronously and synchronously, to a file flushed
// after every entry: how the figures of our logger compare with a common library's.
#pragma once

#include "bench/bench_settings.h"

// What our logger measured, for the ratios.
struct OurFigures {
    double submitNsMedian;  // accepted, one thread
    double entriesPerS;     // writer, one submitting thread
};

void RunSpdlogBench(const BenchSettings& settings, const OurFigures& ours);
