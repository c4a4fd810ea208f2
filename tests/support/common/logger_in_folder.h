// The single Logger started with its log file in a fresh folder, for a test or for a part of
// the benchmark, and stopped the way the program chooses (tests/support/common/logger_stops.h),
// as it chooses how a failure is told (FailureReport). Every setting it changes is put back
// when it ends, so that what runs next finds the settings as they were.
#pragma once

#include <optional>
#include <string>

#include "tests/support/common/failure_report.h"
#include "tests/support/common/logger_settings_guard.h"
#include "tests/support/common/temp_dir.h"
#include "winutil/windows_api.h"

class LoggerInFolder : public LoggerSettingsGuard {
  public:
    // Sets LogFilePath to `logName` in the folder and the rest of `settings`, the others as
    // they are; then StartLogger, reporting a start that fails. It is stopped by
    // StopWithinItsBound, or with `awaitTheWriterMs` by StopAndAwaitTheWriter within that.
    LoggerInFolder(FailureReport report, std::optional<DWORD> awaitTheWriterMs,
                   LoggerSettings settings, const std::wstring& logName);
    ~LoggerInFolder();  // Stop() unless it was called, then every setting put back
    LoggerInFolder(const LoggerInFolder&) = delete;
    LoggerInFolder& operator=(const LoggerInFolder&) = delete;

    // Stops the Logger the chosen way; only the first call does. Returns whether StopLogger
    // itself saw the writer thread end.
    bool Stop();

    const std::wstring& LogPath() const noexcept { return logPath_; }
    const TempDir& Dir() const noexcept { return dir_; }

  private:
    FailureReport report_;
    std::optional<DWORD> awaitTheWriterMs_;
    TempDir dir_;
    std::wstring logPath_;
    bool stopped_ = false;
    bool stoppedInTime_ = true;
};
