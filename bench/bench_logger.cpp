#include "bench/bench_logger.h"

#include <cstdio>
#include <vector>

#include "bench/run_failure.h"
#include "logging/logger_control.h"
#include "tests/support/writer_thread.h"
#include "winutil/unique_handle.h"

// One file holds every line: a rotation would split them among copies, and the pruning of
// old copies would delete some of the lines the benchmark counts.
BenchLogger::BenchLogger(std::uint32_t defaultOutputs)
    : BenchLogger(LoggerSettings{.minimumLevel = LogLevel::Debug,
                                 .defaultOutputs = defaultOutputs,
                                 .maxLogFileSize = 0xFFFFFFFF}) {}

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
    if (::WaitForSingleObject(writer.get(), kPartWaitLimitMs) != WAIT_OBJECT_0) {
        FailTimedOutWait(kPartWaitLimitMs, "the writer thread to write what was queued");
    }
    return false;
}

size_t CountLogLines(const std::wstring& path) {
    UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return 0;
    }
    size_t lines = 0;
    std::vector<wchar_t> chunk(1 << 16);
    wchar_t previous = 0;
    DWORD read = 0;
    // The file is UTF-16 throughout, so a read of an even byte count ends on a code unit.
    while (::ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size() * sizeof(wchar_t)),
                      &read, nullptr) &&
           read > 0) {
        for (size_t i = 0; i < read / sizeof(wchar_t); ++i) {
            if (previous == L'\r' && chunk[i] == L'\n') {
                ++lines;
            }
            previous = chunk[i];
        }
    }
    return lines;
}

bool WaitForLogLines(const std::wstring& path, size_t lines) {
    for (int waited = 0; waited < 10000; ++waited) {
        if (CountLogLines(path) == lines) {
            return true;
        }
        ::Sleep(1);
    }
    return false;
}
