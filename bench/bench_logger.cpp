#include "bench/bench_logger.h"

#include <cstdio>

#include "bench/figures.h"
#include "logging/logger_control.h"
#include "tests/support/joined_threads.h"
#include "tests/support/log_reader.h"
#include "tests/support/wait_limits.h"
#include "tests/support/writer_thread.h"
#include "winutil/unique_handle.h"

// One file holds every line: a rotation would split them among copies, and the pruning of
// old copies would delete some of the lines the benchmark counts.
BenchLogger::BenchLogger(std::uint32_t defaultOutputs)
    : BenchLogger(LoggerSettings{.minimumLevel = LogLevel::Debug,
                                 .defaultOutputs = defaultOutputs,
                                 .maxLogFileSize = kNoRotation}) {}

BenchLogger::BenchLogger(LoggerSettings settings) : logPath_(folder_ / L"bench.exe.log") {
    settings.logFilePath = logPath_;
    Apply(settings);
    if (StartLogger() != ERROR_SUCCESS) {
        std::fprintf(stderr, "StartLogger failed\n");
    }
}

BenchLogger::~BenchLogger() {
    if (!stopped_) {
        Stop();
    }
}

bool BenchLogger::Stop() {
    stopped_ = true;
    const UniqueHandle writer = DuplicateWriterThread();
    StopLogger();
    if (!writer) {
        return true;
    }
    if (::WaitForSingleObject(writer.get(), 0) == WAIT_OBJECT_0) {
        return true;
    }
    // The writer still drains what a flood queued; it has a part's time for that.
    if (::WaitForSingleObject(writer.get(), kLongRunLimitMs) != WAIT_OBJECT_0) {
        FailHungWait(&PrintFailure, kLongRunLimitMs, "the writer thread to write what was queued");
    }
    return false;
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
