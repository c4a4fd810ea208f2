// Logger settings that one test changes, put back when it ends.
#pragma once

#include <cstdint>

#include "logging/logger.h"

class LoggerSettings {
  public:
    LoggerSettings(std::uint32_t lineFields, std::uint32_t maxLogFileSize) {
        CriticalSectionGuard lock(LoggerLock());
        Logger& logger = TheLogger();
        lineFields_ = logger.LineFields;
        maxLogFileSize_ = logger.MaxLogFileSize;
        logger.LineFields = lineFields;
        logger.MaxLogFileSize = maxLogFileSize;
    }
    ~LoggerSettings() {
        CriticalSectionGuard lock(LoggerLock());
        TheLogger().LineFields = lineFields_;
        TheLogger().MaxLogFileSize = maxLogFileSize_;
    }
    LoggerSettings(const LoggerSettings&) = delete;
    LoggerSettings& operator=(const LoggerSettings&) = delete;

  private:
    std::uint32_t lineFields_;
    std::uint32_t maxLogFileSize_;
};
