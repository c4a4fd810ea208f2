// A log whose rotation lock another process holds and never lets go of: a run that hangs
// inside its rotation, or sits there in a debugger. The writer holds LoggerLock while it
// rotates, so every thread that logs waits with it; the wait for the lock must stay short,
// and StopLogger must still find every entry written within its bound.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logging/log_file.h"
#include "logging/log_message.h"
#include "logging/log_rotation_lock.h"
#include "logging/logger_control.h"
#include "tests/support/child_role.h"
#include "tests/support/entry_tally.h"
#include "tests/support/log_reader.h"
#include "tests/support/test_log_reader.h"
#include "tests/support/started_logger.h"
#include "tests/support/test_files.h"
#include "tests/support/test_threads.h"
#include "tests/support/wait_limits.h"
#include "tests/support/writer_thread.h"
#include "winutil/unique_handle.h"

namespace {

constexpr int kThreads = 8;
constexpr int kPerThread = 4;
constexpr std::uint32_t kMaximum = 4096;
constexpr wchar_t kFiller[] = L"an older line";

// The holder's two events, named after the test process.
std::wstring HolderEventName(DWORD testProcess, const wchar_t* what) {
    return L"Local\\energyconv-test-stuck-lock-" + std::to_wstring(testProcess) + L"-" + what;
}

// Argument: "<test process id>|<log path>". Takes the log's rotation lock, says so, and keeps
// it until the test lets it go or ends.
CHILD_ROLE(HoldRotationLock) {
    const size_t bar = argument.find(L'|');
    if (bar == std::wstring::npos) {
        ADD_FAILURE() << "malformed argument";
        return 1;
    }
    const DWORD testProcess = std::stoul(argument.substr(0, bar));
    const std::wstring logPath = argument.substr(bar + 1);
    const UniqueHandle test(::OpenProcess(SYNCHRONIZE, FALSE, testProcess));
    const UniqueHandle held(
        ::OpenEventW(EVENT_MODIFY_STATE, FALSE, HolderEventName(testProcess, L"held").c_str()));
    const UniqueHandle release(
        ::OpenEventW(SYNCHRONIZE, FALSE, HolderEventName(testProcess, L"release").c_str()));
    const UniqueHandle lock(
        ::CreateMutexW(nullptr, FALSE, details::LogRotationLockName(logPath).c_str()));
    if (!test || !held || !release || !lock ||
        ::WaitForSingleObject(lock.get(), 0) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the lock or the test's objects cannot be had: " << ::GetLastError();
        return 1;
    }
    ::SetEvent(held.get());
    const HANDLE ends[] = {release.get(), test.get()};
    ::WaitForMultipleObjects(2, ends, FALSE, kWorkLimitMs);
    ::ReleaseMutex(lock.get());
    return 0;
}

// A process that holds the lock of `logPath` for as long as this object lives.
class LockHolder {
  public:
    explicit LockHolder(const std::wstring& logPath)
        : held_(::CreateEventW(nullptr, TRUE, FALSE,
                               HolderEventName(::GetCurrentProcessId(), L"held").c_str())),
          release_(::CreateEventW(nullptr, TRUE, FALSE,
                                  HolderEventName(::GetCurrentProcessId(), L"release").c_str())) {
        EXPECT_TRUE(held_ && release_) << ::GetLastError();
        const std::wstring argument = std::to_wstring(::GetCurrentProcessId()) + L"|" + logPath;
        thread_.Start([this, argument] { result_ = RunChildRole(L"HoldRotationLock", argument); });
        if (::WaitForSingleObject(held_.get(), kWorkLimitMs) != WAIT_OBJECT_0) {
            FailHungWait(kWorkLimitMs, "the holder process to take the rotation lock");
        }
    }

    ~LockHolder() {
        ::SetEvent(release_.get());
        thread_.JoinWithin(kWorkLimitMs, "the holder process to end");
        EXPECT_EQ(result_.exitCode, 0u) << result_.stdOut << result_.stdErr;
    }

    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

  private:
    UniqueHandle held_;
    UniqueHandle release_;
    ChildResult result_;
    TestThreads thread_;
};

// A log of older lines just over the maximum, as UTF-16 bytes.
std::string FullLog() {
    std::wstring text;
    while (text.size() * sizeof(wchar_t) <= kMaximum) {
        text += std::wstring(kFiller) + L"\r\n";
    }
    return "\xFF\xFE" + WideToUtf16Le(text);
}

// The entries "<thread> <number>" of a log, past its older lines.
void TallyEntries(const std::vector<std::wstring>& lines, EntryTally& tally) {
    for (const std::wstring& line : lines) {
        if (line == kFiller) {
            continue;
        }
        const size_t blank = line.find(L' ');
        if (blank == std::wstring::npos) {
            tally.AddForeign();
            continue;
        }
        tally.Add(std::stoul(line.substr(0, blank)), std::stoul(line.substr(blank + 1)));
    }
}

TEST(StuckRotationLock, EveryEntryIsWrittenAndTheStopKeepsItsBound) {
    const struct {
        const char* name;
        // A reader that holds the log without delete sharing makes every entry try to rotate.
        bool logHeldByAReader;
    } cases[] = {{"LogHeldByAReader", true}, {"LogFreeToRename", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        details::ForgetStuckRotationLock();
        StartedLogger logger({.lineFields = 0, .maxLogFileSize = kMaximum});
        const std::string full = FullLog();
        ASSERT_TRUE(WriteFileBytes(logger.LogPath(), full));
        {
            const LockHolder holder(logger.LogPath());
            UniqueFileHandle reader;
            if (c.logHeldByAReader) {
                reader = HoldAgainstRenameAndDelete(logger.LogPath());
                ASSERT_TRUE(reader) << ::GetLastError();
            }
            const UniqueHandle writer = DuplicateWriterThread();
            ASSERT_TRUE(writer);
            TestThreads submitters;
            for (int t = 0; t < kThreads; ++t) {
                submitters.Start([t] {
                    for (int i = 0; i < kPerThread; ++i) {
                        LogMessage(LogLevel::Info, L"c",
                                   std::to_wstring(t) + L" " + std::to_wstring(i));
                    }
                });
            }
            submitters.JoinWithin(kWorkLimitMs, "the submitting threads to finish");
            StopLogger();
            if (::WaitForSingleObject(writer.get(), 0) != WAIT_OBJECT_0) {
                // It still uses this test's log and the Logger: the process cannot go on.
                FailHungWait(kWriterStopWaitMs, "the writer to end within StopLogger's bound");
            }
        }
        // The wait ran out once; every later rotation only tried the lock.
        EXPECT_EQ(details::RotationLockWaitMs(), 0u);
        details::ForgetStuckRotationLock();

        EntryTally tally(NumberedSources(kThreads), kPerThread);
        TallyEntries(ReadLogLines(logger.LogPath()), tally);
        EXPECT_TRUE(tally.Whole()) << tally.Summary();
        const std::vector<std::wstring> copies = RotatedCopies(logger.LogPath());
        if (c.logHeldByAReader) {
            EXPECT_TRUE(copies.empty()) << testing::PrintToString(copies);
        } else {
            ASSERT_EQ(copies.size(), 1u) << testing::PrintToString(copies);
            EXPECT_EQ(ReadFileBytes(logger.Dir() / copies[0]), full) << "the full log, unchanged";
        }
    }
}

}  // namespace
