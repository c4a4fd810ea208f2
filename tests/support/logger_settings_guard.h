// Puts the single Logger's settings back as a test found them, so that a test binary passes
// when its tests run in one process, in any order.
#pragma once

#include <cstdint>
#include <string>

#include "logging/log_level.h"

class LoggerSettingsGuard {
  public:
    // Saves LineFields, MinimumLevel, DefaultOutputs, LogFilePath, MaxLogFileSize and Running.
    LoggerSettingsGuard();
    // Restores them (the logger must be stopped by then; the guard starts and stops nothing).
    ~LoggerSettingsGuard();
    LoggerSettingsGuard(const LoggerSettingsGuard&) = delete;
    LoggerSettingsGuard& operator=(const LoggerSettingsGuard&) = delete;

  private:
    std::uint32_t lineFields_;
    LogLevel minimumLevel_;
    std::uint32_t defaultOutputs_;
    std::wstring logFilePath_;
    std::uint32_t maxLogFileSize_;
    bool running_;
};
