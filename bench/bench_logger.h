// The single Logger started for one part of the benchmark, with its log file in a fresh
// folder, MinimumLevel Debug and no rotation.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/temp_dir.h"

class BenchLogger {
  public:
    explicit BenchLogger(std::uint32_t defaultOutputs);
    ~BenchLogger();  // stops the logger if Stop() was not called
    BenchLogger(const BenchLogger&) = delete;
    BenchLogger& operator=(const BenchLogger&) = delete;

    // StopLogger, and then, should its bounded wait have run out, the wait for the writer
    // thread to write the rest: a figure or a check taken before that would be wrong.
    // Returns whether StopLogger itself saw the writer end.
    bool Stop();

    const std::wstring& logPath() const noexcept { return logPath_; }

  private:
    TempDir folder_;
    std::wstring logPath_;
    bool stopped_ = false;
};

// The number of CR LF-ended lines in a log file.
size_t CountLogLines(const std::wstring& path);
