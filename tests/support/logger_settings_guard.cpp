#include "tests/support/logger_settings_guard.h"

#include "logging/logger.h"

LoggerSettingsGuard::LoggerSettingsGuard() {
    CriticalSectionGuard lock(LoggerLock());
    const Logger& logger = TheLogger();
    lineFields_ = logger.LineFields;
    minimumLevel_ = logger.MinimumLevel;
    defaultOutputs_ = logger.DefaultOutputs;
    logFilePath_ = logger.LogFilePath;
    maxLogFileSize_ = logger.MaxLogFileSize;
    running_ = logger.Running;
}

LoggerSettingsGuard::~LoggerSettingsGuard() {
    CriticalSectionGuard lock(LoggerLock());
    Logger& logger = TheLogger();
    logger.LineFields = lineFields_;
    logger.MinimumLevel = minimumLevel_;
    logger.DefaultOutputs = defaultOutputs_;
    logger.LogFilePath.swap(logFilePath_);
    logger.MaxLogFileSize = maxLogFileSize_;
    logger.Running = running_;
}
