/*
 * Completes the test's settings, then starts the logger under them.
 */
#include "tests/support/started_logger.h"

#include <gtest/gtest.h>

#include "logging/log_options.h"
#include "logging/logger_control.h"

StartedLogger::StartedLogger(LoggerSettings settings, const std::wstring& logName)
    : logPath_(dir_ / logName) {
    settings.logFilePath = logPath_;
    settings.minimumLevel = settings.minimumLevel.value_or(LogLevel::Debug);
    settings.defaultOutputs = settings.defaultOutputs.value_or(OutputFile);
    Apply(settings);
    EXPECT_EQ(StartLogger(), 0u);
}

StartedLogger::~StartedLogger() {
    // Runs before members and base are destroyed, so the logger stops before its settings are
    // restored.
    StopLogger();
}
