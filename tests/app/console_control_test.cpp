#include "app/console_control.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/crash_exit.h"
#include "app/driver.h"
#include "app/energy_library.h"
#include "app/run_ending.h"
#include "logging/log_message.h"
#include "logging/log_options.h"
#include "logging/logger.h"
#include "logging/logger_control.h"
#include "tests/support/gtest/full_pipe.h"
#include "tests/support/common/build_tree.h"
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

TEST(ConsoleControl, CtrlCCtrlBreakTheConsolesClosingAndShutdownEndTheRunWith0xC000013A) {
    const struct {
        const char* name;
        DWORD event;
        bool endsTheRun;
    } cases[] = {
        {"CtrlC", CTRL_C_EVENT, true},
        {"CtrlBreak", CTRL_BREAK_EVENT, true},
        {"Close", CTRL_CLOSE_EVENT, true},
        // What a program that a service or a task runs gets as the system shuts down.
        {"Shutdown", CTRL_SHUTDOWN_EVENT, true},
        // Some user's logoff, whoever started the run: left to the system.
        {"Logoff", CTRL_LOGOFF_EVENT, false},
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
    for (const DWORD event :
         {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_SHUTDOWN_EVENT}) {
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

// The handler ends the process at once: an orderly exit would detach the library (and run
// the static destruction) under the main thread, which is inside the library as a rule. The
// argument: a copy of a fixture library that marks its detach beside itself.
CHILD_ROLE(ConsoleControlWithALibraryLoaded) {
    if (::LoadLibraryW(argument.c_str()) == nullptr) {
        ADD_FAILURE() << "LoadLibraryW failed with " << ::GetLastError();
        return 1;
    }
    details::HandleConsoleControl(CTRL_C_EVENT);
    return 0;
}

TEST(ConsoleControlProcess, TheRunEndsWithoutDetachingTheLibrary) {
    TempDir dir;
    ASSERT_TRUE(::CopyFileW(BuildTreePath(ENERGYCONV_FIXTURE_DETACH_MARKER).c_str(),
                            (dir / L"energy.dll").c_str(), TRUE));
    const ChildResult run = RunChildRole(L"ConsoleControlWithALibraryLoaded", dir / L"energy.dll");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, kControlCExit) << run.stdOut << run.stdErr;
    EXPECT_EQ(::GetFileAttributesW((dir / L"detached.marker").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the library was detached";
}

// A structured exception raised on a thread of its own, which no handler takes.
constexpr DWORD kCrashCode = 0xE0C0FFEE;
void CrashOnAThread() {
    const HANDLE thread = ::CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            ::RaiseException(kCrashCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
            return 0;
        },
        nullptr, 0, nullptr);
    EXPECT_NE(thread, nullptr) << ::GetLastError();
}

void WaitForEnding(EndingKind kind, const char* what) {
    WaitUntil([kind] { return details::CurrentEnding().kind == kind; }, kStepLimitMs, what);
}

// A C++ exception that escapes a thread, which the C++ runtime ends.
void ThrowOnAThread() {
    const HANDLE thread = ::CreateThread(
        nullptr, 0, [](void*) -> DWORD { throw std::runtime_error("worker gave up"); }, nullptr, 0,
        nullptr);
    EXPECT_NE(thread, nullptr) << ::GetLastError();
}

// A console event and a crash at once, in the order the argument names: "crash first" (its
// line blocked on a standard error that takes nothing), "hand-off first" (a C++ exception
// whose runtime's message blocks so), or "event first" (its stop held up by LoggerLock, which
// this thread holds). Returns 0 only should the run not end.
CHILD_ROLE(ConsoleControlAndACrash) {
    EndRunOnCrash();
    if (argument == L"crash first" || argument == L"hand-off first") {
        const FullPipe standardError;
        ::SetStdHandle(STD_ERROR_HANDLE, standardError.WriteEnd());
        // The C runtime's own standard error too, which the runtime's terminate writes to.
        const int descriptor =
            _open_osfhandle(reinterpret_cast<intptr_t>(standardError.WriteEnd()), 0);
        if (descriptor == -1 || _dup2(descriptor, 2) != 0) {
            ADD_FAILURE() << "standard error not redirected";
            return 1;
        }
        if (argument == L"crash first") {
            CrashOnAThread();
        } else {
            ThrowOnAThread();
        }
        WaitForEnding(EndingKind::Crash, "the crash to begin");
        details::HandleConsoleControl(CTRL_C_EVENT);
        return 0;
    }
    StartLogger();
    CriticalSectionGuard lock(LoggerLock());
    TestJoinedThreads handler;
    handler.Start([] { details::HandleConsoleControl(CTRL_C_EVENT); });
    WaitForEnding(EndingKind::Control, "the handler to begin");
    CrashOnAThread();
    ::Sleep(kWorkLimitMs);
    return 0;
}

// A crash under way decides how the run ends, whichever came first: the handler waits for a
// crash's ending (a C++ runtime's included), and a crash takes over from the handler's stop.
// Standard error shows the line when it takes one.
TEST(ConsoleControlProcess, ACrashAtTheSameTimeEndsTheRunWithTheCrashsCode) {
    char line[kCrashLineCapacity];
    const std::string crashLine(line, details::FormatCrashLine({kCrashCode, kCrashCode}, line));
    const struct {
        const wchar_t* order;
        DWORD exitCode;
    } cases[] = {
        {L"crash first", kCrashCode},
        {L"hand-off first", details::kCppRuntimeExitCode},
        {L"event first", kCrashCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.order)));
        const ChildResult run = RunChildRole(L"ConsoleControlAndACrash", c.order);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, c.exitCode) << std::hex << run.exitCode << " " << run.stdOut;
        if (std::wstring(c.order) == L"event first") {
            EXPECT_EQ(run.stdErr, crashLine);
        }
    }
}

// A whole run through the entry point's way out, with a console event during the conversion
// (while many entries are still queued, so that the handler's stop takes a while), or during
// the run's own stop (argument "during the stop"). The conversion fails with 5.
CHILD_ROLE(ConsoleControlDuringTheRun) {
    const std::wstring& when = arguments.at(0);
    ApplyLoggerSettings({.minimumLevel = LogLevel::Debug,
                         .logFilePath = arguments.at(1),
                         .maxLogFileSize = kNoRotation});
    EnergyLibrary library;
    DriverSteps steps = RealDriverSteps(library);
    auto handler = std::make_unique<TestJoinedThreads>();
    steps.loadLibrary = [] { return DWORD{ERROR_SUCCESS}; };
    steps.findFunction = [] { return true; };
    steps.convert = [&](const std::wstring&, const std::wstring&) -> DWORD {
        if (when == L"during the conversion") {
            for (int i = 0; i < kQueuedEntries; ++i) {
                LogMessage(LogLevel::Debug, L"main", L"entry " + std::to_wstring(i));
            }
            handler->Start([] { details::HandleConsoleControl(CTRL_C_EVENT); });
            WaitForEnding(EndingKind::Control, "the handler to begin");
        }
        return ERROR_ACCESS_DENIED;
    };
    steps.stopLogger = [&] {
        if (when == L"during the stop") {
            handler->Start([] { details::HandleConsoleControl(CTRL_C_EVENT); });
            ::Sleep(kOtherThreadTimeMs);
        }
        StopLogger();
    };
    const wchar_t* const argv[] = {L"energyconv.exe", L"in.txt", L"out.html", nullptr};
    EndRunWith(static_cast<DWORD>(RunConverter(3, argv, steps)));
}

// A console event during the conversion ends the run with 0xC000013A, though the run reaches
// its own end meanwhile; one that comes once the outcome is logged and the stop has begun
// leaves the run its own code. Neither keeps the run waiting past the stop's bound.
TEST(ConsoleControlProcess, AnEventEndsTheRunUntilItsOutcomeIsLoggedAndItsStopHasBegun) {
    const struct {
        const wchar_t* when;
        DWORD exitCode;
    } cases[] = {
        {L"during the conversion", kControlCExit},
        {L"during the stop", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.when)));
        TempDir dir;
        const ChildResult run =
            RunChildRole(L"ConsoleControlDuringTheRun", {c.when, dir / L"tool.exe.log"});
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, c.exitCode) << std::hex << run.exitCode << " " << run.stdErr;
        EXPECT_LT(run.elapsedMs, kWriterStopWaitMs) << "the run waited for a bound";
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
