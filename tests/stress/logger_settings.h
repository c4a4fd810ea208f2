// Logger settings that one test changes, put back when it ends.
#pragma once

#include <cstdint>

#include "logging/logger.h"
#include "tests/support/logger_settings_guard.h"

class LoggerSettings {
  public:
    LoggerSettings(std::uint32_t lineFields, std::uint32_t maxLogFileSize) {
        CriticalSectionGuard lock(LoggerLock());
        TheLogger().LineFields = lineFields;
        TheLogger().MaxLogFileSize = maxLogFileSize;
    }

  private:
    LoggerSettingsGuard saved_;
};
