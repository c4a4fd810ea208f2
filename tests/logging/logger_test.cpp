#include "logging/logger.h"

#include <gtest/gtest.h>

#include "tests/support/gtest/child_role.h"

namespace {

// Other tests of this binary change the Logger, so its state after static construction is
// checked in a process of its own, before anything else touched it.
CHILD_ROLE(LoggerDefaults) {
    CriticalSectionGuard lock(LoggerLock());
    const Logger& logger = TheLogger();
    EXPECT_EQ(logger.LineFields, kAllLineFields);
    EXPECT_EQ(logger.MinimumLevel, LogLevel::Info);
    EXPECT_EQ(logger.DefaultOutputs, 6u);
    EXPECT_EQ(logger.MaxLogFileSize, 10485760u);
    EXPECT_TRUE(logger.LogFilePath.empty());
    EXPECT_FALSE(logger.Running);
    EXPECT_FALSE(logger.WriterThread);
    EXPECT_FALSE(logger.EventSource);
    return 0;
}

TEST(Logger, HoldsItsDefaultsAfterStaticConstruction) {
    const ChildResult child = RunChildRole(L"LoggerDefaults", L"");
    ASSERT_FALSE(child.timedOut);
    EXPECT_EQ(child.exitCode, 0u) << child.stdOut << child.stdErr;
}

}  // namespace
