#include "bench/bench_logger.h"

#include <utility>

#include "bench/figures.h"
#include "tests/support/common/wait_limits.h"

// One file holds every line: a rotation would split them among copies, and the pruning of
// old copies would delete some of the lines the benchmark counts.
BenchLogger::BenchLogger(std::uint32_t defaultOutputs)
    : BenchLogger(LoggerSettings{.minimumLevel = LogLevel::Debug,
                                 .defaultOutputs = defaultOutputs,
                                 .maxLogFileSize = kNoRotation}) {}

// The writer may still drain what a flood queued when the part stops it; it has a part's time
// for that.
BenchLogger::BenchLogger(LoggerSettings settings)
    : LoggerInFolder(&PrintFailure, kLongRunLimitMs, std::move(settings), L"bench.exe.log") {}
