// A run whose log file stops answering while the writer writes to it (an oplock that another
// process keeps on the log, a share that stopped answering): however the run ends, it ends
// within the stop's bound, with its own code or, on Ctrl+C, with 0xC000013A.

#include <string>

#include <gtest/gtest.h>

#include "app/console_control.h"
#include "logging/log_message.h"
#include "logging/log_options.h"
#include "logging/logger_control.h"
#include "tests/logging/held_log_writes.h"
#include "tests/support/common/logger_settings_guard.h"
#include "tests/support/common/temp_dir.h"
#include "tests/support/common/wait_limits.h"
#include "tests/support/gtest/child_role.h"

namespace {

// What Windows' own handling ends a console program with on Ctrl+C.
constexpr DWORD kControlCExit = 0xC000013A;
// The code of a run that ends by itself, as the entry point ends it after its stop.
constexpr DWORD kOwnExitCode = 1627;

// Arguments: how the run ends ("end": the entry point's stop and its own code; "ctrl-c": the
// console control handler) and the log's path. The log's writes are held until the process
// ends.
CHILD_ROLE(RunWithAStuckLogFile) {
    ApplyLoggerSettings({.minimumLevel = LogLevel::Debug,
                         .defaultOutputs = OutputFile,
                         .logFilePath = arguments.at(1),
                         .maxLogFileSize = kNoRotation});
    static HeldLogWrites held;
    if (StartLogger() != ERROR_SUCCESS) {
        ADD_FAILURE() << "the logger did not start";
        return 1;
    }
    LogMessage(LogLevel::Info, L"main", L"the outcome");
    if (!held.WriteHeldWithin(kStepLimitMs)) {
        ADD_FAILURE() << "the writer never reached its write";
        return 1;
    }
    LogMessage(LogLevel::Info, L"main", L"behind the held one");
    if (arguments.at(0) == L"ctrl-c") {
        details::HandleConsoleControl(CTRL_C_EVENT);
        ADD_FAILURE() << "the handler returned";
        return 1;
    }
    StopLogger();
    return static_cast<int>(kOwnExitCode);
}

TEST(StuckLogFile, TheRunEndsWithinTheStopsBoundWithItsOwnCodeAndCtrlCWith0xC000013A) {
    // The stop's bound, and as long again for a child's start and end on a loaded machine.
    constexpr double kRunBoundMs = 2.0 * kWriterStopWaitMs;
    const struct {
        const char* name;
        const wchar_t* ending;
        DWORD exitCode;
    } cases[] = {
        {"the run's own end", L"end", kOwnExitCode},
        {"Ctrl+C", L"ctrl-c", kControlCExit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        // Twice the bound: a run that hangs is seen as one, well before ctest's limit.
        ChildOptions options;
        options.timeoutMs = static_cast<DWORD>(2 * kRunBoundMs);
        const ChildResult run =
            RunChildRole(L"RunWithAStuckLogFile", {c.ending, dir / L"tool.exe.log"}, options);
        EXPECT_FALSE(run.timedOut) << "the run never ended";
        if (run.timedOut) {
            continue;
        }
        EXPECT_EQ(run.exitCode, c.exitCode) << run.stdOut << run.stdErr;
        EXPECT_LT(run.elapsedMs, kRunBoundMs) << "the run took " << run.elapsedMs << " ms";
        // It did wait for the writer: the stop met the held write.
        EXPECT_GE(run.elapsedMs, kWriterStopWaitMs - 500.0);
    }
}

}  // namespace
