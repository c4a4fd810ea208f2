#include "tests/support/started_logger.h"

#include <gtest/gtest.h>

#include "logging/logger.h"
#include "logging/logger_control.h"
#include "winutil/unique_handle.h"

StartedLogger::StartedLogger(std::uint32_t defaultOutputs, const std::wstring& logName)
    : logPath_(dir_ / logName) {
    {
        CriticalSectionGuard lock(LoggerLock());
        Logger& logger = TheLogger();
        logger.LogFilePath = logPath_;
        logger.MinimumLevel = LogLevel::Debug;
        logger.DefaultOutputs = defaultOutputs;
    }
    EXPECT_EQ(StartLogger(), 0u);
}

StartedLogger::~StartedLogger() {
    StopLogger();
}
