// The single Logger started for one part of the benchmark, with its log file in a fresh
// folder. Every setting it changes is put back when it ends, so a later part that asks for
// the defaults gets them.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/logger_settings_guard.h"
#include "tests/support/temp_dir.h"

class BenchLogger : public LoggerSettingsGuard {
  public:
    // MinimumLevel Debug, the given DefaultOutputs and no rotation.
    explicit BenchLogger(std::uint32_t defaultOutputs);
    // The given settings; the others as they are, by default.
    explicit BenchLogger(LoggerSettings settings);
    ~BenchLogger();  // stops the logger if Stop() was not called, then puts the settings back
    BenchLogger(const BenchLogger&) = delete;
    BenchLogger& operator=(const BenchLogger&) = delete;

    // StopLogger, and then, should its bounded wait have run out, the wait for the writer
    // thread to write the rest: a figure or a check taken before that would be wrong.
    // Returns whether StopLogger itself saw the writer end.
    bool Stop();

    const TempDir& Folder() const noexcept { return folder_; }
    const std::wstring& LogPath() const noexcept { return logPath_; }

  private:
    TempDir folder_;
    std::wstring logPath_;
    bool stopped_ = false;
};

// The number of CR LF-ended lines in a log file.
size_t CountLogLines(const std::wstring& path);

// Waits until the log file holds `lines` lines; fails the run when it does not within
// kStepLimitMs.
void WaitForLogLines(const std::wstring& path, size_t lines);
