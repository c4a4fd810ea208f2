// The whole run of the tool, process start to exit (the tool_run_* figures), against a minimal
// program that only loads the library and calls the conversion, and against the floor of the
// system work of one run.
#pragma once

#include "bench/bench_settings.h"

void RunToolRunBench(const BenchSettings& settings);
