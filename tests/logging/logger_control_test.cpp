#include "logging/logger_control.h"

#include <atomic>

#include <gtest/gtest.h>

#include "logging/log_message.h"
#include "logging/log_writer.h"
#include "logging/logger.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/child_process.h"
#include "tests/support/logger_settings_guard.h"
#include "tests/support/started_logger.h"

namespace {

struct Handles {
    HANDLE writer;
    HANDLE eventSource;
    bool running;
};

Handles Snapshot() {
    CriticalSectionGuard lock(LoggerLock());
    return {TheLogger().WriterThread.get(), TheLogger().EventSource.get(), TheLogger().Running};
}

TEST(DeriveNames, FromTheExecutablePath) {
    struct Case {
        std::wstring module;
        std::wstring logFile;
        std::wstring source;
    };
    const Case cases[] = {
        {L"C:\\Tools\\tool.exe", L"C:\\Tools\\tool.exe.log", L"tool"},
        {L"C:\\Tools.d\\tool", L"C:\\Tools.d\\tool.log", L"tool"},
        {L"C:\\Tools\\tool.v2.exe", L"C:\\Tools\\tool.v2.exe.log", L"tool.v2"},
        {L"", L"Emergency.log", L"DefaultEventSource"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeriveLogFilePath(c.module), c.logFile);
        EXPECT_EQ(DeriveEventSourceName(c.module), c.source);
    }
}

TEST(EnsureLogFilePath, TakesTheExecutablePathOnceAndKeepsIt) {
    LoggerSettingsGuard settings;
    {
        CriticalSectionGuard lock(LoggerLock());
        TheLogger().LogFilePath.clear();
    }
    EnsureLogFilePath();
    {
        CriticalSectionGuard lock(LoggerLock());
        EXPECT_EQ(TheLogger().LogFilePath, CurrentExecutablePath() + L".log");
        TheLogger().LogFilePath = L"C:\\elsewhere\\kept.log";
    }
    EnsureLogFilePath();
    CriticalSectionGuard lock(LoggerLock());
    EXPECT_EQ(TheLogger().LogFilePath, L"C:\\elsewhere\\kept.log");
}

TEST(StopLogger, WithoutAStartChangesNothing) {
    StopLogger();
    StopLogger();
    const Handles after = Snapshot();
    EXPECT_EQ(after.writer, nullptr);
    EXPECT_EQ(after.eventSource, nullptr);
    EXPECT_FALSE(after.running);
}

TEST(StartLogger, ASecondStartChangesNothing) {
    StartedLogger logger;
    const Handles first = Snapshot();
    ASSERT_NE(first.writer, nullptr);
    EXPECT_NE(first.eventSource, nullptr);  // the registration succeeds here
    EXPECT_TRUE(first.running);
    EXPECT_EQ(StartLogger(), 0u);
    const Handles second = Snapshot();
    EXPECT_EQ(second.writer, first.writer);
    EXPECT_EQ(second.eventSource, first.eventSource);
}

TEST(StopLogger, ReleasesBothHandlesAndLeavesTheLoggerAccepting) {
    StartedLogger logger;
    StopLogger();
    Handles after = Snapshot();
    EXPECT_EQ(after.writer, nullptr);
    EXPECT_EQ(after.eventSource, nullptr);
    EXPECT_TRUE(after.running);
    StopLogger();
    after = Snapshot();
    EXPECT_EQ(after.writer, nullptr);
}

TEST(StartLogger, AfterAStopWritesWhatWasQueuedMeanwhileFirst) {
    StartedLogger logger;
    {
        CriticalSectionGuard lock(LoggerLock());
        TheLogger().LineFields = 0;
    }
    LogMessage(LogLevel::Info, L"c", L"before stop");
    StopLogger();
    LogMessage(LogLevel::Info, L"c", L"while stopped 1");
    LogMessage(LogLevel::Info, L"c", L"while stopped 2");
    EXPECT_EQ(ReadLogLines(logger.logPath()), std::vector<std::wstring>{L"before stop"});

    ASSERT_EQ(StartLogger(), 0u);
    EXPECT_NE(Snapshot().writer, nullptr);
    {
        CriticalSectionGuard lock(LoggerLock());
        EXPECT_EQ(TheLogger().LogFilePath, logger.logPath());
    }
    LogMessage(LogLevel::Info, L"c", L"after restart");
    StopLogger();
    EXPECT_EQ(ReadLogLines(logger.logPath()),
              (std::vector<std::wstring>{L"before stop", L"while stopped 1", L"while stopped 2",
                                         L"after restart"}));
}

// A writer that cannot finish in time: the report call of the first entry takes longer than
// the bounded wait of StopLogger.
std::atomic<bool> writerInside{false};

BOOL WINAPI SlowReport(HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD, LPCWSTR*, LPVOID) {
    if (!writerInside.exchange(true)) {
        ::Sleep(16000);
    }
    return TRUE;
}

TEST(StopLogger, GoesOnWhenTheWriterCannotFinishInTime) {
    SetReportEventFunction(&SlowReport);
    StartedLogger logger(OutputEventLog | OutputFile);
    LogMessage(LogLevel::Info, L"c", L"stuck");
    LogMessage(LogLevel::Info, L"c", L"never written");
    WaitUntil([] { return writerInside.load(); }, 20000,
              "the writer to reach the report of its first entry");
    // Returns once its wait ran out and the writer let go of LoggerLock.
    StopLogger();
    const Handles after = Snapshot();
    EXPECT_EQ(after.writer, nullptr);
    EXPECT_EQ(after.eventSource, nullptr);
    SetReportEventFunction(nullptr);
}

}  // namespace
