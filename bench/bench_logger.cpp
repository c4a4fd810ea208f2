#include "bench/bench_logger.h"

#include <utility>

#include "bench/figures.h"
#include "tests/support/joined_threads.h"
#include "tests/support/log_reader.h"
#include "tests/support/wait_limits.h"

// One file holds every line: a rotation would split them among copies, and the pruning of
// old copies would delete some of the lines the benchmark counts.
BenchLogger::BenchLogger(std::uint32_t defaultOutputs)
    : BenchLogger(LoggerSettings{.minimumLevel = LogLevel::Debug,
                                 .defaultOutputs = defaultOutputs,
                                 .maxLogFileSize = kNoRotation}) {}

BenchLogger::BenchLogger(LoggerSettings settings)
    : LoggerInFolder(&PrintFailure, &StopAndAwaitTheWriter, std::move(settings), L"bench.exe.log") {
}

size_t CountLogLines(const std::wstring& path) {
    size_t lines = 0;
    (void)ReadLog(path, [&lines](std::wstring_view) { ++lines; });
    return lines;
}

void WaitForLogLines(const std::wstring& path, size_t lines) {
    WaitUntil(
        &PrintFailure, [&] { return CountLogLines(path) == lines; }, kStepLimitMs,
        "the log to hold " + std::to_string(lines) + " lines");
}
