#include "logging/logger.h"

#include <gtest/gtest.h>

namespace {

TEST(Logger, HoldsItsDefaultsAfterStaticConstruction) {
    CriticalSectionGuard lock(LoggerLock());
    const Logger& logger = TheLogger();
    EXPECT_EQ(logger.LineFields, 0xFFFFFFFFu);
    EXPECT_EQ(logger.MinimumLevel, LogLevel::Info);
    EXPECT_EQ(logger.DefaultOutputs, 6u);
    EXPECT_EQ(logger.MaxLogFileSize, 10485760u);
    EXPECT_TRUE(logger.LogFilePath.empty());
    EXPECT_FALSE(logger.Running);
    EXPECT_FALSE(logger.WriterThread);
    EXPECT_FALSE(logger.EventSource);
}

}  // namespace
