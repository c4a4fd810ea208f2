// A log whose rotation lock another process holds and never lets go of: a run that hangs
// inside its rotation, or sits there in a debugger. A rotation that waits for the lock holds
// up every entry queued behind it; the wait for the lock must stay short, and StopLogger must
// keep its bound even while the lock holds the writer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logging/log_file.h"
#include "logging/log_message.h"
#include "logging/log_rotation_lock.h"
#include "logging/logger.h"
#include "logging/logger_control.h"
#include "tests/stress/running_children.h"
#include "tests/support/common/entry_tally.h"
#include "tests/support/common/file_io.h"
#include "tests/support/common/function_in_place.h"
#include "tests/support/common/log_reader.h"
#include "tests/support/common/rotated_copies.h"
#include "tests/support/common/rotation_lock_policy_guard.h"
#include "tests/support/common/temp_dir.h"
#include "tests/support/common/wait_limits.h"
#include "tests/support/common/writer_thread.h"
#include "tests/support/gtest/child_role.h"
#include "tests/support/gtest/joined_threads.h"
#include "tests/support/gtest/log_reader.h"
#include "tests/support/gtest/logger_in_folder.h"
#include "winutil/unique_handle.h"

namespace {

constexpr int kThreads = 8;
constexpr int kPerThread = 4;
constexpr std::uint32_t kMaximum = 4096;
constexpr wchar_t kFiller[] = L"an older line";

// The most that a stuck lock may hold up a rotation, and with it every thread that logs.
constexpr DWORD kMostALockHoldsARotationMs = 1000;

// The holder's two events, named after the test process.
std::wstring HolderEventName(DWORD testProcess, const wchar_t* what) {
    return L"Local\\energyconv-test-stuck-lock-" + std::to_wstring(testProcess) + L"-" + what;
}

// Arguments: the test's process id and the log path. Takes the log's rotation lock, says so,
// and keeps it until the test lets it go or ends.
CHILD_ROLE(HoldRotationLock) {
    if (arguments.size() != 2) {
        ADD_FAILURE() << "arguments: the test's process id and the log path";
        return 1;
    }
    const DWORD testProcess = std::stoul(arguments[0]);
    const std::wstring& logPath = arguments[1];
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
        holder_.Start(L"HoldRotationLock", {std::to_wstring(::GetCurrentProcessId()), logPath});
        // A holder that ends first has failed the test, naming its exit; the test then goes on
        // without the lock held and fails there as well, but nothing waits for it any more.
        (void)holder_.WaitForSignal(held_.get(), kWorkLimitMs,
                                    "the holder process to take the rotation lock");
    }

    ~LockHolder() {
        ::SetEvent(release_.get());
        holder_.JoinWithin(kWorkLimitMs, "the holder process to end");
    }

    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

  private:
    UniqueHandle held_;
    UniqueHandle release_;
    RunningChildren holder_;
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

// Only the first rotation waits for the stuck lock, so the writer has written every entry by
// the time the stop's wait runs out.
TEST(StuckRotationLock, EveryEntryIsWrittenAndOnlyTheFirstRotationWaits) {
    const struct {
        const char* name;
        // A reader that holds the log without delete sharing makes every entry try to rotate.
        bool logHeldByAReader;
    } cases[] = {{"LogHeldByAReader", true}, {"LogFreeToRename", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RotationLockPolicyGuard policy;
        TestLoggerInFolder logger({.lineFields = 0, .maxLogFileSize = kMaximum});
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
            TestJoinedThreads submitters;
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
        EXPECT_TRUE(details::RotationLockStuck());

        EntryTally tally(NumberedSources(kThreads), kPerThread);
        TallyEntries(ReadLog(logger.LogPath()), tally);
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

TEST(StuckRotationLock, ARotationGoesOnWithoutItWellWithinAFewTimesItsWait) {
    const RotationLockPolicyGuard policy;
    const TempDir dir;
    const std::wstring logPath = dir / L"tool.exe.log";
    const std::string full = FullLog();
    ASSERT_TRUE(WriteFileBytes(logPath, full));
    const LockHolder holder(logPath);

    auto rotation = StartOnThread(
        [&logPath] { return RotateLogFile(OpenLogFile(logPath), logPath, kMaximum).valid(); });
    // A few times the most it may wait: the system calls around the wait take milliseconds,
    // even on a loaded machine. The rotation cannot be quicker than its wait, so a wait of a
    // few times its bound fails here however idle the machine.
    constexpr DWORD kBoundMs = 4 * kMostALockHoldsARotationMs;
    EXPECT_TRUE(rotation.EndedWithin(kBoundMs))
        << "a rotation under a held lock took longer than " << kBoundMs << " ms";
    if (!rotation.EndedWithin(kStepLimitMs)) {
        FailHungWait(kStepLimitMs, "a rotation under a held lock to return");
    }
    EXPECT_TRUE(rotation.get()) << "the log was not reopened";
    EXPECT_TRUE(details::RotationLockStuck()) << "the wait for the lock did not run out";
    const std::vector<std::wstring> copies = RotatedCopies(logPath);
    ASSERT_EQ(copies.size(), 1u) << testing::PrintToString(copies);
    EXPECT_EQ(ReadFileBytes(dir / copies[0]), full) << "renamed without the lock";
}

// Every rotation waits as the first of a run does, so that the writer is still held by the
// lock, one entry after another, when the stop's wait runs out.
void WINAPI ClockOfAFreshRun(LPSYSTEMTIME time) {
    details::SetRotationLockStuck(false);
    ::GetLocalTime(time);
}

TEST(StuckRotationLock, TheStopKeepsItsBoundWhileTheLockHoldsTheWriter) {
    const RotationLockPolicyGuard policy;
    const FunctionInPlace<details::RotationClock> clock(&details::SetRotationClock,
                                                        &ClockOfAFreshRun);
    TestLoggerInFolder logger({.lineFields = 0, .maxLogFileSize = kMaximum});
    ASSERT_TRUE(WriteFileBytes(logger.LogPath(), FullLog()));
    // Held without delete sharing, the log stays full, and every entry rotates it again.
    const UniqueFileHandle reader = HoldAgainstRenameAndDelete(logger.LogPath());
    ASSERT_TRUE(reader) << ::GetLastError();
    std::optional<LockHolder> holder;
    holder.emplace(logger.LogPath());
    const UniqueHandle writer = DuplicateWriterThread();
    ASSERT_TRUE(writer);

    // The stop takes LoggerLock before its wait and after it, and the writer holds it for
    // moments of each entry, never through a rotation. Ten rotation waits beyond the stop's
    // bound are more than a loaded machine ever adds.
    constexpr DWORD kStopBoundMs = kWriterStopWaitMs + 10 * kMostALockHoldsARotationMs;
    const DWORD rotationWaitMs = details::RotationLockWaitMs();
    ASSERT_GT(rotationWaitMs, 0u) << "a rotation that does not wait for the lock";
    // More entries than the writer can get through within the stop's bound, each of them
    // held for the whole of its rotation's wait.
    const int entries = static_cast<int>(kStopBoundMs / rotationWaitMs) + 8;
    {
        // All of them queued before the writer takes the first one.
        const CriticalSectionGuard hold(LoggerLock());
        for (int i = 0; i < entries; ++i) {
            LogMessage(LogLevel::Info, L"c", L"0 " + std::to_wstring(i));
        }
    }
    auto stop = StartOnThread([] {
        StopLogger();
        return true;
    });
    EXPECT_TRUE(stop.EndedWithin(kStopBoundMs))
        << "StopLogger took longer than " << kStopBoundMs << " ms with the writer held";
    EXPECT_NE(::WaitForSingleObject(writer.get(), 0), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the writer ended before the stop's wait ran out: the stop met no held writer";

    // Let go: the writer gets through the rest at once, and the stop, if it still waits, too.
    holder.reset();
    if (!stop.EndedWithin(kWorkLimitMs)) {
        FailHungWait(kWorkLimitMs, "StopLogger to return");
    }
    if (::WaitForSingleObject(writer.get(), kWorkLimitMs) != WAIT_OBJECT_0) {
        FailHungWait(kWorkLimitMs, "the writer to write what was queued before the stop");
    }
    EntryTally tally(NumberedSources(1), static_cast<size_t>(entries));
    TallyEntries(ReadLog(logger.LogPath()), tally);
    EXPECT_TRUE(tally.Whole()) << tally.Summary();
}

}  // namespace
