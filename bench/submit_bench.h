// Cost of one LogMessage call: accepted, rejected, and the floor of the system calls an
// accepted one must make, for 1, 4 and 8 submitting threads.
#pragma once

#include "bench/bench_settings.h"

// Prints the submission figures; returns the median of an accepted submission on one thread.
double RunSubmitBench(const BenchSettings& settings);
