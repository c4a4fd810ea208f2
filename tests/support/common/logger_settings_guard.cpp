/*
 * Changes the single Logger's settings under LoggerLock and puts them back. Saving, applying and
 * restoring share one type, LoggerSettings, whose empty fields mean no change. The guard fills all
 * six when it saves, so its destructor also undoes changes made later through Apply.
 */
#include "tests/support/common/logger_settings_guard.h"

#include <utility>

#include "logging/logger.h"

void ApplyLoggerSettings(LoggerSettings changes) {
    CriticalSectionGuard lock(LoggerLock());
    Logger& logger = TheLogger();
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
        // changes is this function's own copy, so the string can be moved out of it.
        logger.LogFilePath = std::move(*changes.logFilePath);
    }
    if (changes.maxLogFileSize) {
        logger.MaxLogFileSize = *changes.maxLogFileSize;
    }
    if (changes.running) {
        logger.Running = *changes.running;
    }
}

LoggerSettingsGuard::LoggerSettingsGuard(const LoggerSettings& changes) {
    // Held across saving and applying, so no other holder of the lock can change a setting in
    // between.
    CriticalSectionGuard lock(LoggerLock());
    const Logger& logger = TheLogger();
    saved_ = {.lineFields = logger.LineFields,
              .minimumLevel = logger.MinimumLevel,
              .defaultOutputs = logger.DefaultOutputs,
              .logFilePath = logger.LogFilePath,
              .maxLogFileSize = logger.MaxLogFileSize,
              .running = logger.Running};
    Apply(changes);  // LoggerLock is recursive: saved and applied in one hold
}

// Moved back, not copied, so that the restore allocates nothing.
LoggerSettingsGuard::~LoggerSettingsGuard() {
    ApplyLoggerSettings(std::move(saved_));
}
