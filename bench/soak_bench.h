// The logger with its default settings under a long load: threads submit until the log has
// rotated a few times, and every line of the log and its copies is read back.
#pragma once

#include "bench/bench_settings.h"

void RunSoakBench(const BenchSettings& settings);
