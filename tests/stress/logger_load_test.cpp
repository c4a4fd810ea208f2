// The logger under load: many submitting threads, rotation while they submit, a flood queued
// while the writer is held back, and several processes appending to one file.
//
// Under Wine every entry costs a dozen round trips to the single wine server (the queue's
// mutex and event, the token query for the SID, the per-entry open, size, seek, write and
// close of the log file): about half a millisecond an entry, against a few microseconds on
// Windows. The counts below keep each test near its time limit there.

#include <algorithm>
#include <atomic>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "logging/log_file.h"
#include "logging/log_message.h"
#include "logging/logger.h"
#include "logging/logger_control.h"
#include "logging/split_user_name.h"
#include "tests/support/common/entry_tally.h"
#include "tests/support/common/file_io.h"
#include "tests/support/common/function_in_place.h"
#include "tests/support/common/logger_settings_guard.h"
#include "tests/support/common/parsed_log_line.h"
#include "tests/support/common/rotated_copies.h"
#include "tests/support/common/wine_detect.h"
#include "tests/support/gtest/child_role.h"
#include "tests/support/gtest/joined_threads.h"
#include "tests/support/gtest/log_reader.h"
#include "tests/support/gtest/log_wait.h"
#include "tests/support/gtest/logger_in_folder.h"
#include "tests/support/gtest/logger_stops.h"
#include "winutil/identity.h"

namespace {

constexpr int kThreads = 8;

// What the user fields of a line must show.
struct User {
    std::wstring domain;
    std::wstring name;
};

User CurrentUser() {
    std::wstring full;
    EXPECT_EQ(GetCurrentUserName(full), 0u);
    User user;
    SplitUserName(full, user.domain, user.name);
    return user;
}

// Submits `perThread` entries from each of kThreads threads, all started together. Entry i of
// thread t has the context "t<t>" and the message "<i> <padding>". Returns the threads' ids.
std::vector<DWORD> SubmitFromThreads(int perThread, const std::wstring& padding) {
    std::vector<DWORD> ids(kThreads);
    StartLine start(kThreads);
    TestJoinedThreads threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.Start([&, t] {
            ids[t] = ::GetCurrentThreadId();
            ASSERT_TRUE(start.ArriveAndWait(kStepLimitMs)) << "the other submitters to start";
            const std::wstring context = L"t" + std::to_wstring(t);
            for (int i = 0; i < perThread; ++i) {
                LogMessage(LogLevel::Info, context, std::to_wstring(i) + L" " + padding);
            }
        });
    }
    threads.JoinWithin(kBurstLimitMs, "the submitting threads to finish");
    return ids;
}

// Checks each line of one file against what SubmitFromThreads sent, and follows each thread's
// sequence in `tally`, whose sources are the thread numbers. Inside one file a thread's lines
// follow each other without a gap; across files (in the order they were written) they only
// rise, since whole files may have been pruned in between.
void CheckLines(const std::vector<std::wstring>& lines, const std::vector<DWORD>& ids,
                const std::wstring& padding, EntryTally& tally) {
    static const User user = CurrentUser();
    tally.StartFile();
    for (const std::wstring& line : lines) {
        const auto parsed = ParseLogLine(line);
        ASSERT_TRUE(parsed) << testing::PrintToString(line);
        EXPECT_EQ(parsed->tag, L"INFO ");
        EXPECT_EQ(parsed->domain, user.domain);
        EXPECT_EQ(parsed->user, user.name);
        ASSERT_TRUE(parsed->context.starts_with(L"t")) << testing::PrintToString(line);
        const int t = std::stoi(parsed->context.substr(1));
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(parsed->threadId, ids[t]);
        const size_t blank = parsed->message.find(L' ');
        ASSERT_NE(blank, std::wstring::npos) << testing::PrintToString(line);
        EXPECT_EQ(parsed->message.substr(blank + 1), padding);
        tally.Add(t, std::stoul(parsed->message.substr(0, blank)));
    }
}

TEST(Load, ManyThreadsLoseNothingAndEveryLineIsWellFormed) {
    constexpr int kPerThread = 1000;
    const std::wstring padding = L"entry from a busy thread";
    TestLoggerInFolder logger({.lineFields = kAllLineFields});
    const std::vector<DWORD> ids = SubmitFromThreads(kPerThread, padding);
    // Written before the stop: on two loaded cores the writer has been seen to need more than
    // the stop's bounded wait for them.
    WaitUntilLogHolds(logger.LogPath(), kThreads * kPerThread, kWorkLimitMs);
    StopLogger();

    const std::string bytes = ReadFileBytes(logger.LogPath());
    EXPECT_EQ(bytes.size() % 2, 0u);
    // One mark at the start and whole lines; see ReadLog.
    const std::vector<std::wstring> lines = ReadLog(logger.LogPath());
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kPerThread));
    EntryTally tally(NumberedSources(kThreads), kPerThread);
    CheckLines(lines, ids, padding, tally);
    EXPECT_TRUE(tally.Whole()) << tally.Summary();
}

// The log and its rotated copies in `dir`, oldest first: copies by the time stamp in their
// names, then the log itself.
std::vector<std::wstring> LogFilesInWriteOrder(const TempDir& dir) {
    std::vector<std::wstring> copies = RotatedCopies(dir / L"tool.exe.log");
    std::sort(copies.begin(), copies.end());
    copies.push_back(L"tool.exe.log");
    return copies;
}

size_t RotatedCopyCount(const TempDir& dir) {
    return LogFilesInWriteOrder(dir).size() - 1;
}

// The copies beside the log, counted by the writer itself in every few of its writes: a write
// comes after its entry's rotation and pruning are done, the moment at which there are never
// more than four copies.
constexpr int kCountEveryWrites = 4;
std::atomic<const TempDir*> countedDir{nullptr};
std::atomic<int> countedWrites{0};
std::atomic<size_t> mostCopies{0};

BOOL WINAPI CountCopiesThenWrite(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written,
                                 LPOVERLAPPED overlapped) {
    const TempDir* dir = countedDir.load();
    if (dir != nullptr && countedWrites++ % kCountEveryWrites == 0) {
        const size_t copies = RotatedCopyCount(*dir);
        size_t most = mostCopies.load();
        while (copies > most && !mostCopies.compare_exchange_weak(most, copies)) {
        }
    }
    return ::WriteFile(file, data, bytes, written, overlapped);
}

TEST(Load, RotationUnderLoadKeepsWholeLinesInOrderAndFewCopies) {
    constexpr int kPerThread = 600;
    constexpr std::uint32_t kMaxSize = 4096;
    const std::wstring padding = L"rotating";
    TestLoggerInFolder logger({.lineFields = kAllLineFields, .maxLogFileSize = kMaxSize});
    mostCopies = 0;
    countedWrites = 0;
    countedDir = &logger.Dir();
    const FunctionInPlace<details::LogWriteFunction> counting(&details::SetLogWriteFunction,
                                                              &CountCopiesThenWrite);
    const std::vector<DWORD> ids = SubmitFromThreads(kPerThread, padding);
    // The copies cannot be counted in lines (the pruning deletes some), so the test waits for
    // the writer itself to have written everything, should the stop's bounded wait run out.
    StopAndAwaitTheWriter(kWorkLimitMs);
    countedDir = nullptr;
    EXPECT_GT(countedWrites.load(), kThreads * kPerThread) << "the writes were not counted";
    EXPECT_LE(mostCopies.load(), 4u);

    const std::vector<std::wstring> files = LogFilesInWriteOrder(logger.Dir());
    // Hundreds of rotations ran, so pruning kept the copies at three or four.
    ASSERT_GE(files.size(), 4u);
    ASSERT_LE(files.size(), 5u);
    EntryTally tally(NumberedSources(kThreads), kPerThread);
    size_t longestLine = 0;
    for (const std::wstring& name : files) {
        SCOPED_TRACE(testing::PrintToString(name));
        const std::vector<std::wstring> lines = ReadLog(logger.Dir() / name);
        ASSERT_FALSE(lines.empty());
        CheckLines(lines, ids, padding, tally);
        for (const std::wstring& line : lines) {
            longestLine = std::max(longestLine, (line.size() + 2) * sizeof(wchar_t));
        }
    }
    // A copy was rotated at its first entry past the maximum: it holds more than the maximum,
    // and at most one line more.
    for (size_t i = 0; i + 1 < files.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(files[i]));
        const size_t size = ReadFileBytes(logger.Dir() / files[i]).size();
        EXPECT_GT(size, kMaxSize);
        EXPECT_LE(size, kMaxSize + longestLine);
    }
    EXPECT_TRUE(tally.InOrder()) << tally.Summary();
    // Earlier lines may have gone with pruned copies, but the very last one written, some
    // thread's final entry, ends the log itself.
    const std::vector<DWORD> threads = NumberedSources(kThreads);
    EXPECT_TRUE(std::any_of(threads.begin(), threads.end(), [&tally](DWORD t) {
        return tally.Next(t) == kPerThread;
    })) << tally.Summary();
}

TEST(Load, AFloodQueuedWhileTheWriterIsHeldIsWrittenWhole) {
    const int entries = RunningUnderWine() ? 10000 : 1000000;
    // Lines of the bare message, no rotation.
    TestLoggerInFolder logger({.lineFields = 0, .maxLogFileSize = kNoRotation});
    {
        // The writer takes LoggerLock for every entry, so it stops at its first one while this
        // thread, which holds the lock, keeps submitting (LogMessage takes it again).
        CriticalSectionGuard hold(LoggerLock());
        for (int i = 0; i < entries; ++i) {
            LogMessage(LogLevel::Info, L"flood", std::to_wstring(i));
        }
    }
    // StopLogger gives up waiting after 15 s, which a large flood may take; wait for the writer
    // itself.
    StopAndAwaitTheWriter(kLongRunLimitMs);

    const std::vector<std::wstring> lines = ReadLog(logger.LogPath());
    ASSERT_EQ(lines.size(), static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        ASSERT_EQ(lines[i], std::to_wstring(i));
    }
}

// Several processes append to one log file. Wine's emulation of append access is not atomic
// across processes and loses lines there, so this runs on Windows only.
constexpr int kProcesses = 6;
constexpr int kLinesPerProcess = 2000;

// Its arguments: the process number and the log path.
CHILD_ROLE(LoadAppend) {
    if (arguments.size() != 2) {
        ADD_FAILURE() << "arguments: the process number and the log path";
        return 1;
    }
    const std::wstring context = L"p" + arguments[0];
    const LoggerSettingsGuard settings({.lineFields = LineContext,
                                        .minimumLevel = LogLevel::Debug,
                                        .defaultOutputs = OutputFile,
                                        .logFilePath = arguments[1]});
    EXPECT_EQ(StartLogger(), 0u);
    for (int i = 0; i < kLinesPerProcess; ++i) {
        LogMessage(LogLevel::Info, context, std::to_wstring(i));
    }
    StopLogger();
    return 0;
}

TEST(Load, SeveralProcessesAppendingLoseNoLine) {
    if (RunningUnderWine()) {
        GTEST_SKIP() << "Wine does not append atomically across processes";
    }
    TempDir dir;
    const std::wstring logPath = dir / L"shared.log";
    // The file exists with its mark, so no child's first line races another's for the mark.
    ASSERT_TRUE(WriteFileBytes(logPath, "\xFF\xFE"));
    std::vector<ChildResult> results(kProcesses);
    TestJoinedThreads starters;
    for (int p = 0; p < kProcesses; ++p) {
        starters.Start([&, p] {
            results[p] = RunChildRole(L"LoadAppend", {std::to_wstring(p), logPath});
        });
    }
    // Each child has a limit of its own, after which it is ended and counts as timed out.
    starters.JoinWithin(kBurstLimitMs, "the appending processes to end");
    for (const ChildResult& result : results) {
        ASSERT_FALSE(result.timedOut);
        ASSERT_EQ(result.exitCode, 0u) << result.stdOut;
    }

    const std::vector<std::wstring> lines = ReadLog(logPath);
    EXPECT_EQ(lines.size(), static_cast<size_t>(kProcesses * kLinesPerProcess));
    // Each process's lines in its order, none twice, none missing.
    EntryTally tally(NumberedSources(kProcesses), kLinesPerProcess);
    for (const std::wstring& line : lines) {
        const auto parsed = ParseLogLine(line, LineContext);
        ASSERT_TRUE(parsed && parsed->context.starts_with(L"p")) << testing::PrintToString(line);
        tally.Add(std::stoul(parsed->context.substr(1)), std::stoul(parsed->message));
    }
    EXPECT_TRUE(tally.Whole()) << tally.Summary();
}

}  // namespace
