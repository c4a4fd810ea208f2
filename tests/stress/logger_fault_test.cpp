// Faults around the logger: a log file held by another handle, log paths that cannot be used,
// and a writer still busy when the process ends.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logging/log_file.h"
#include "logging/log_message.h"
#include "logging/log_writer.h"
#include "logging/logger.h"
#include "logging/logger_control.h"
#include "tests/support/common/file_io.h"
#include "tests/support/common/logger_settings_guard.h"
#include "tests/support/common/rotated_copies.h"
#include "tests/support/common/wine_detect.h"
#include "tests/support/gtest/child_role.h"
#include "tests/support/gtest/joined_threads.h"
#include "tests/support/gtest/log_reader.h"
#include "tests/support/gtest/logger_in_folder.h"
#include "tests/support/gtest/missing_drive.h"
#include "winutil/file_system.h"
#include "winutil/unique_handle.h"

namespace {

// Submits the lines and lets the writer finish them.
void WriteLines(const std::vector<std::wstring>& messages) {
    ASSERT_EQ(StartLogger(), 0u);
    for (const std::wstring& message : messages) {
        LogMessage(LogLevel::Info, L"c", message);
    }
    StopLogger();
}

TEST(Fault, ARotationThatAHolderBlocksHappensOnceItLetsGo) {
    TestLoggerInFolder logger;
    StopLogger();
    // Bare message lines. Mark and "line0\r\n" make 16 bytes, the maximum; the second line
    // takes the file past it, so the third entry finds a rotation due.
    logger.Apply({.lineFields = 0, .maxLogFileSize = 16});
    WriteLines({L"line0", L"line1"});
    {
        // Open without delete sharing: the file cannot be renamed while this handle lives.
        const UniqueFileHandle holder = HoldAgainstRenameAndDelete(logger.LogPath());
        ASSERT_TRUE(holder) << ::GetLastError();
        WriteLines({L"line2", L"line3", L"line4"});
        EXPECT_TRUE(RotatedCopies(logger.LogPath()).empty());
        EXPECT_EQ(ReadLog(logger.LogPath()),
                  (std::vector<std::wstring>{L"line0", L"line1", L"line2", L"line3", L"line4"}));
    }
    WriteLines({L"line5"});
    const std::vector<std::wstring> copies = RotatedCopies(logger.LogPath());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadLog(logger.Dir() / copies[0]),
              (std::vector<std::wstring>{L"line0", L"line1", L"line2", L"line3", L"line4"}));
    EXPECT_EQ(ReadLogText(logger.LogPath()),
              L"\xFEFF"
              L"line5\r\n");
}

// `folder` and then folders named `name` until the path is at least `length` long.
std::wstring NestedPath(const std::wstring& folder, const std::wstring& name, size_t length) {
    std::wstring path = folder;
    while (path.size() < length) {
        path += L"\\" + name;
    }
    return path;
}

struct UnusablePath {
    const wchar_t* name;
    std::wstring path;
};

// Log paths that no open can use, for a log folder `dir` that holds a file named "blocker".
std::vector<UnusablePath> UnusableLogPaths(const std::wstring& dir) {
    return {
        {L"a file where a folder should be", dir + L"\\blocker\\logs\\tool.exe.log"},
        {L"a drive that does not exist", MissingDrive() + L"\\logs\\tool.exe.log"},
        // Beyond the longest path the system takes, even in the long-path form.
        {L"a path beyond 32767 characters",
         NestedPath(dir, std::wstring(100, L'x'), 33000) + L"\\tool.exe.log"},
    };
}

TEST(Fault, UnusableLogPathsFailCleanly) {
    TempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir / L"blocker", "x"));
    for (const UnusablePath& c : UnusableLogPaths(dir.Path())) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        EXPECT_FALSE(OpenLogFile(c.path));
    }
    // A missing drive: the open finds no path, and the folder chain stops at the drive.
    const std::wstring folder = MissingDrive() + L"\\logs";
    HANDLE file = INVALID_HANDLE_VALUE;
    EXPECT_EQ(CreateFileAPIWrapper(&file, GENERIC_WRITE, 7, nullptr, OPEN_ALWAYS, 0, nullptr,
                                   /*notFoundIsSuccess=*/false,
                                   /*logErrors=*/false, /*logNotFound=*/false, /*created=*/nullptr,
                                   folder + L"\\tool.exe.log"),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateDirectoryRecursive(/*logErrors=*/false, /*logInfo=*/false, folder),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ReadFileBytes(dir / L"blocker"), "x");
}

// Its argument: the folder that holds the blocker file.
CHILD_ROLE(FaultUnusablePath) {
    LoggerSettingsGuard settings(
        {.minimumLevel = LogLevel::Debug, .defaultOutputs = OutputConsole | OutputFile});
    for (const UnusablePath& c : UnusableLogPaths(argument)) {
        settings.Apply({.logFilePath = c.path});
        WriteLines({std::wstring(L"console still shows: ") + c.name});
    }
    return 0;
}

TEST(Fault, UnusableLogPathsLeaveTheConsoleGoing) {
    TempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir / L"blocker", "x"));
    const ChildResult child = RunChildRole(L"FaultUnusablePath", dir.Path());
    ASSERT_FALSE(child.timedOut);
    EXPECT_EQ(child.exitCode, 0u) << child.stdOut << child.stdErr;
    for (const UnusablePath& c : UnusableLogPaths(dir.Path())) {
        std::string expected = "console still shows: ";
        for (const wchar_t* p = c.name; *p; ++p) {
            expected.push_back(static_cast<char>(*p));
        }
        EXPECT_NE(child.stdOut.find(expected + "\r\n"), std::string::npos) << expected;
    }
    EXPECT_EQ(ReadFileBytes(dir / L"blocker"), "x");
}

TEST(Fault, ALogPathNestedThousandsOfFoldersDeepFailsWithoutCrashingTheWriter) {
    // Sixteen thousand folders of one letter on a drive that does not exist, within the longest
    // path the system takes: the open finds no path, and the folder chain is walked up through
    // every one of them before the missing drive ends it, with nothing created.
    const std::wstring folder = NestedPath(MissingDrive(), L"a", 32000);
    EXPECT_FALSE(OpenLogFile(folder + L"\\tool.exe.log"));
    EXPECT_EQ(CreateDirectoryRecursive(/*logErrors=*/false, /*logInfo=*/false, folder),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A writer that is still busy when the process ends. The entries queued ahead of the stop
// request take longer than the bounded wait of StopLogger (each one's rotation takes
// kRotationClockMs on its clock), so StopLogger goes on without the writer. The writer then
// stops inside its next rotation until the runtime's
// exit has run the static destructors, and only then goes on: it must find the Logger and
// LoggerLock as they were, and take its next entry.
//
// The object that lets it go on must be destroyed after the logging layer's statics, so it is
// constructed before them: ahead of every object of ordinary priority, whatever the order in
// which the linker placed the translation units. The runtime destroys statics in the reverse
// order of their construction.
class ExitRelease {
  public:
    // The Logger's storage is still all zero until it is built; the check keeps a change in
    // construction order from making the test pass without showing anything.
    ExitRelease() noexcept : builtBeforeLogger(TheLogger().MaxLogFileSize == 0) {}
    ~ExitRelease();
    ExitRelease(const ExitRelease&) = delete;
    ExitRelease& operator=(const ExitRelease&) = delete;

    bool builtBeforeLogger;
    std::atomic<bool> armed{false};
    std::atomic<bool> stopReturned{false};
    std::atomic<bool> heldOnce{false};
    Gate writerHeld;
    Gate released;
    Gate wentOn;
};

#if defined(_MSC_VER)
// C4073 only says that this file's statics are built in the library's phase, as intended.
#pragma warning(disable : 4073)
#pragma init_seg(lib)
ExitRelease exitRelease;
#else
__attribute__((init_priority(200))) ExitRelease exitRelease;
#endif

ExitRelease::~ExitRelease() {
    if (!armed) {
        return;
    }
    released.Open();
    // Written straight to the handle: the C runtime's streams are being shut down.
    const std::string verdict = wentOn.WaitFor(kStepLimitMs)
                                    ? "after the exit the writer took its next entry\n"
                                    : "after the exit the writer did not take its next entry\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), verdict.data(),
                static_cast<DWORD>(verdict.size()), &written, nullptr);
}

// Each rotation's time on the clock until the stop has returned: the entries queued then take
// longer than the stop's wait however fast the machine.
constexpr DWORD kRotationClockMs = 100;

void WINAPI ExitBoundRotationClock(LPSYSTEMTIME time) {
    if (!exitRelease.stopReturned) {
        ::Sleep(kRotationClockMs);
    } else if (!exitRelease.heldOnce.exchange(true)) {
        exitRelease.writerHeld.Open();
        (void)exitRelease.released.WaitFor(kWorkLimitMs);
    } else {
        exitRelease.wentOn.Open();
    }
    ::GetLocalTime(time);
}

constexpr int kSlowEntries = 600;
static_assert(kSlowEntries * kRotationClockMs > 2 * kWriterStopWaitMs,
              "the slow entries must outlast the stop's wait");

// Its argument: the folder for the log, which outlives the child.
CHILD_ROLE(FaultBusyWriter) {
    EXPECT_TRUE(exitRelease.builtBeforeLogger) << "the release was built after the Logger";
    details::SetRotationClock(&ExitBoundRotationClock);
    // Nothing put back: the writer is still at work when the role returns.
    ApplyLoggerSettings({.lineFields = 0,
                         .minimumLevel = LogLevel::Debug,
                         .defaultOutputs = OutputFile,
                         .logFilePath = argument + L"\\tool.exe.log",
                         // Every entry after the first rotates.
                         .maxLogFileSize = 0});
    EXPECT_EQ(StartLogger(), 0u);
    {
        // All queued before the writer handles the first.
        CriticalSectionGuard hold(LoggerLock());
        for (int i = 0; i < kSlowEntries; ++i) {
            LogMessage(LogLevel::Info, L"c", L"queued " + std::to_wstring(i));
        }
    }
    const auto start = std::chrono::steady_clock::now();
    StopLogger();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::printf("StopLogger returned after %lld ms\n", static_cast<long long>(waited.count()));
    exitRelease.armed = true;
    exitRelease.stopReturned = true;
    // The writer now waits inside its next rotation, and stays there until the
    // exit lets it go.
    EXPECT_TRUE(exitRelease.writerHeld.WaitFor(kStepLimitMs)) << "the writer took no further entry";
    return 0;
}

TEST(Fault, AWriterBusyAtExitNeitherHangsNorCrashes) {
    TempDir dir;
    ChildOptions options;
    options.timeoutMs = kWorkLimitMs;
    const ChildResult child = RunChildRole(L"FaultBusyWriter", dir.Path(), options);
    ASSERT_FALSE(child.timedOut) << child.stdOut;
    // Zero: the child's checks passed and its exit ran to the end.
    EXPECT_EQ(child.exitCode, 0u) << child.stdOut << child.stdErr;
    const size_t marker = child.stdOut.find("StopLogger returned after ");
    ASSERT_NE(marker, std::string::npos) << child.stdOut << child.stdErr;
    // Its bounded wait ran out (a hang would have run into the child's time limit), less a
    // tick of the clocks that measure it.
    EXPECT_GE(std::atoll(child.stdOut.c_str() + marker + 26), kWriterStopWaitMs - 100);
    EXPECT_NE(child.stdOut.find("after the exit the writer took its next entry\n"),
              std::string::npos)
        << child.stdOut;
}

}  // namespace
