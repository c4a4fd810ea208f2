// Entries written per second, from the first submission to the return of StopLogger,
// against the floor of the system calls that writing an entry must make.
#pragma once

#include "bench/bench_settings.h"

// Prints the writer figures; returns entries per second with one submitting thread.
double RunWriterBench(const BenchSettings& settings);
