#include "bench/bench_logger.h"

#include <utility>

#include "bench/figures.h"

// One file holds every line: a rotation would split them among copies, and the pruning of
// old copies would delete some of the lines the benchmark counts.
BenchLogger::BenchLogger(std::uint32_t defaultOutputs)
    : BenchLogger(LoggerSettings{.minimumLevel = LogLevel::Debug,
                                 .defaultOutputs = defaultOutputs,
                                 .maxLogFileSize = kNoRotation}) {}

BenchLogger::BenchLogger(LoggerSettings settings)
    : LoggerInFolder(&PrintFailure, &StopAndAwaitTheWriter, std::move(settings), L"bench.exe.log") {
}
