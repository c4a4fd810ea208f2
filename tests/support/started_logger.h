// The single Logger started for a test with its log file in a fresh folder.
#pragma once

#include <string>

#include "logging/log_options.h"
#include "tests/support/logger_settings_guard.h"
#include "tests/support/temp_dir.h"

class StartedLogger {
  public:
    // Sets LogFilePath, MinimumLevel Debug and the given DefaultOutputs, then StartLogger.
    // Afterwards every setting is put back as it was.
    explicit StartedLogger(std::uint32_t defaultOutputs = OutputFile,
                           const std::wstring& logName = L"tool.exe.log");
    ~StartedLogger();  // StopLogger
    StartedLogger(const StartedLogger&) = delete;
    StartedLogger& operator=(const StartedLogger&) = delete;

    const std::wstring& logPath() const noexcept { return logPath_; }
    const TempDir& dir() const noexcept { return dir_; }

  private:
    LoggerSettingsGuard settings_;
    TempDir dir_;
    std::wstring logPath_;
};
