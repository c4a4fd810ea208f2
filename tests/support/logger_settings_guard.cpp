/*
 * Changes the single Logger's settings for a test and restores them when the guard is destroyed.
 * The constructor copies six settings and then applies the changes; the destructor writes the
 * copies back. Each of these steps holds LoggerLock.
 */
#include "tests/support/logger_settings_guard.h"

#include "logging/logger.h"

void ApplyLoggerSettings(const LoggerSettings& changes) {
    CriticalSectionGuard lock(LoggerLock());
    Logger& logger = TheLogger();
    // Presence is what is tested, not the value: a `running` of false is still written, while an
    // absent setting stays as it was.
    if (changes.lineFields) {
        logger.LineFields = *changes.lineFields;
    }
    if (changes.minimumLevel) {
        logger.MinimumLevel = *changes.minimumLevel;
    }
    if (changes.defaultOutputs) {
        logger.DefaultOutputs = *changes.defaultOutputs;
    }
    if (changes.logFilePath) {
        logger.LogFilePath = *changes.logFilePath;
    }
    if (changes.maxLogFileSize) {
        logger.MaxLogFileSize = *changes.maxLogFileSize;
    }
    if (changes.running) {
        logger.Running = *changes.running;
    }
}

LoggerSettingsGuard::LoggerSettingsGuard(const LoggerSettings& changes) {
    CriticalSectionGuard lock(LoggerLock());
    const Logger& logger = TheLogger();
    lineFields_ = logger.LineFields;
    minimumLevel_ = logger.MinimumLevel;
    defaultOutputs_ = logger.DefaultOutputs;
    logFilePath_ = logger.LogFilePath;
    maxLogFileSize_ = logger.MaxLogFileSize;
    running_ = logger.Running;
    // Comes after the copies, or the destructor would restore the test's values.
    Apply(changes);
}

LoggerSettingsGuard::~LoggerSettingsGuard() {
    CriticalSectionGuard lock(LoggerLock());
    Logger& logger = TheLogger();
    logger.LineFields = lineFields_;
    logger.MinimumLevel = minimumLevel_;
    logger.DefaultOutputs = defaultOutputs_;
    // Swapping allocates nothing, so it cannot throw from the destructor.
    logger.LogFilePath.swap(logFilePath_);
    logger.MaxLogFileSize = maxLogFileSize_;
    logger.Running = running_;
}
