// The whole run of the tool, process start to exit, against a minimal program that only
// loads the library and calls the conversion.
#pragma once

#include "bench/bench_settings.h"

void RunProcessBench(const BenchSettings& settings);
