// The single Logger started for a test with its log file in a fresh folder.
#pragma once

#include <string>

#include "tests/support/logger_settings_guard.h"
#include "tests/support/temp_dir.h"

class StartedLogger : public LoggerSettingsGuard {
  public:
    // Sets LogFilePath to `logName` in the folder, MinimumLevel Debug and DefaultOutputs
    // OutputFile unless `settings` name others, and the rest of `settings`; then StartLogger.
    // Afterwards every setting is put back as it was.
    explicit StartedLogger(LoggerSettings settings = {},
                           const std::wstring& logName = L"tool.exe.log");
    ~StartedLogger();  // StopLogger
    StartedLogger(const StartedLogger&) = delete;
    StartedLogger& operator=(const StartedLogger&) = delete;

    const std::wstring& LogPath() const noexcept { return logPath_; }
    const TempDir& Dir() const noexcept { return dir_; }

  private:
    TempDir dir_;
    std::wstring logPath_;
};
