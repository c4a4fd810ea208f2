#include "app/console_control.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logging/log_message.h"
#include "logging/log_options.h"
#include "logging/logger.h"
#include "logging/logger_control.h"
#include "tests/support/common/logger_settings_guard.h"
#include "tests/support/common/temp_dir.h"
#include "tests/support/common/wait_limits.h"
#include "tests/support/gtest/child_role.h"
#include "tests/support/gtest/joined_threads.h"
#include "tests/support/gtest/log_reader.h"
#include "tests/support/gtest/logger_in_folder.h"

namespace {

// What Windows' own handling ends a console program with on these events.
constexpr DWORD kControlCExit = 0xC000013A;

TEST(ConsoleControl, CtrlCCtrlBreakAndTheConsolesClosingEndTheRunWith0xC000013A) {
    const struct {
        const char* name;
        DWORD event;
        bool endsTheRun;
    } cases[] = {
        {"CtrlC", CTRL_C_EVENT, true},
        {"CtrlBreak", CTRL_BREAK_EVENT, true},
        {"Close", CTRL_CLOSE_EVENT, true},
        // Sent to services only; a console program leaves them to the system.
        {"Logoff", CTRL_LOGOFF_EVENT, false},
        {"Shutdown", CTRL_SHUTDOWN_EVENT, false},
        {"NoSuchEvent", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DWORD> exitCode = details::ExitCodeForControlEvent(c.event);
        EXPECT_EQ(exitCode.has_value(), c.endsTheRun);
        if (exitCode) {
            EXPECT_EQ(*exitCode, kControlCExit);
        } else {
            EXPECT_FALSE(details::HandleConsoleControl(c.event));
        }
    }
}

TEST(ConsoleControl, TheHandlerIsInPlaceForTheProcess) {
    EndRunOnConsoleControl();
    // Removing succeeds only for a handler in place; this also puts the process back.
    EXPECT_TRUE(::SetConsoleCtrlHandler(&details::HandleConsoleControl, FALSE)) << ::GetLastError();
    EXPECT_FALSE(::SetConsoleCtrlHandler(&details::HandleConsoleControl, FALSE));
}

constexpr int kQueuedEntries = 500;

// A run that has queued entries when the event comes, with the event's number and the log's
// path as its arguments. Returns 0 only should the handler return.
CHILD_ROLE(ConsoleControlDuringARun) {
    ApplyLoggerSettings({.minimumLevel = LogLevel::Debug,
                         .defaultOutputs = OutputFile,
                         .logFilePath = arguments.at(1),
                         .maxLogFileSize = kNoRotation});
    StartLogger();
    {
        // The writer needs LoggerLock for each entry, so every one is still queued.
        CriticalSectionGuard lock(LoggerLock());
        for (int i = 0; i < kQueuedEntries; ++i) {
            LogMessage(LogLevel::Info, L"main", L"entry " + std::to_wstring(i));
        }
    }
    details::HandleConsoleControl(std::wcstoul(arguments.at(0).c_str(), nullptr, 10));
    return 0;
}

TEST(ConsoleControlProcess, EntriesQueuedBeforeTheEventReachTheLogThenTheRunEnds) {
    for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT}) {
        SCOPED_TRACE(testing::Message() << "event " << event);
        TempDir dir;
        const std::wstring logPath = dir / L"tool.exe.log";
        const ChildResult run =
            RunChildRole(L"ConsoleControlDuringARun", {std::to_wstring(event), logPath});
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, kControlCExit) << run.stdErr;
        // No message of its own: what was queued, and nothing else.
        const std::vector<std::wstring> lines = ReadLog(logPath);
        ASSERT_EQ(lines.size(), static_cast<size_t>(kQueuedEntries));
        EXPECT_TRUE(lines.back().ends_with(L",main,entry " + std::to_wstring(kQueuedEntries - 1)))
            << testing::PrintToString(lines.back());
        EXPECT_EQ(run.stdOut, "");
    }
}

// The handler's stop runs on a thread of its own beside the entry point's, and either may come
// while the other waits for the writer. They leave no second stop request behind, which a
// writer started later would take as its own and end before its first entry.
TEST(ConsoleControl, TwoOverlappingStopsLeaveNoSecondStopRequestBehind) {
    constexpr int kEntries = 2000;
    TestLoggerInFolder logger({.maxLogFileSize = kNoRotation});
    for (int i = 0; i < kEntries; ++i) {
        LogMessage(LogLevel::Info, L"main", L"entry " + std::to_wstring(i));
    }
    {
        TestJoinedThreads stops;
        stops.Start([] { StopLogger(); });
        stops.Start([] { StopLogger(); });
        stops.JoinWithin(kWorkLimitMs, "two overlapping stops");
    }
    {
        CriticalSectionGuard lock(LoggerLock());
        EXPECT_FALSE(TheLogger().WriterThread) << "the handle outlived both stops";
    }
    ASSERT_EQ(StartLogger(), 0u);
    LogMessage(LogLevel::Info, L"main", L"after the restart");
    logger.Stop();
    const std::vector<std::wstring> lines = ReadLog(logger.LogPath());
    ASSERT_EQ(lines.size(), static_cast<size_t>(kEntries + 1));
    EXPECT_TRUE(lines.back().ends_with(L",main,after the restart"))
        << testing::PrintToString(lines.back());
}

}  // namespace
