// Memory per queued entry: a flood of entries queued while the writer is held back, then
// released and checked to be written, every one of them.
#pragma once

#include "bench/bench_settings.h"

void RunFloodBench(const BenchSettings& settings);
