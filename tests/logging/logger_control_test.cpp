#include "logging/logger_control.h"

#include <process.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logging/log_message.h"
#include "logging/log_writer.h"
#include "logging/logger.h"
#include "tests/logging/held_log_writes.h"
#include "tests/support/common/child_process.h"
#include "tests/support/common/entry_tally.h"
#include "tests/support/common/function_in_place.h"
#include "tests/support/common/logger_settings_guard.h"
#include "tests/support/common/parsed_log_line.h"
#include "tests/support/common/queue_capture.h"
#include "tests/support/common/writer_thread.h"
#include "tests/support/gtest/joined_threads.h"
#include "tests/support/gtest/log_reader.h"
#include "tests/support/gtest/log_wait.h"
#include "tests/support/gtest/logger_in_folder.h"
#include "tests/support/gtest/logger_stops.h"
#include "winutil/identity.h"
#include "winutil/unique_handle.h"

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
        EXPECT_EQ(details::DeriveLogFilePath(c.module), c.logFile);
        EXPECT_EQ(details::DeriveEventSourceName(c.module), c.source);
    }
}

TEST(EnsureLogFilePath, TakesTheExecutablePathOnceAndKeepsIt) {
    LoggerSettingsGuard settings({.logFilePath = L""});
    EnsureLogFilePath();
    {
        CriticalSectionGuard lock(LoggerLock());
        EXPECT_EQ(TheLogger().LogFilePath, GetModuleFilePath() + L".log");
    }
    settings.Apply({.logFilePath = L"C:\\elsewhere\\kept.log"});
    EnsureLogFilePath();
    CriticalSectionGuard lock(LoggerLock());
    EXPECT_EQ(TheLogger().LogFilePath, L"C:\\elsewhere\\kept.log");
}

TEST(StopLogger, WithoutAStartChangesNothing) {
    for (const bool running : {false, true}) {
        const LoggerSettingsGuard settings({.running = running});
        StopLogger();
        StopLogger();
        const Handles after = Snapshot();
        EXPECT_EQ(after.writer, nullptr);
        EXPECT_EQ(after.eventSource, nullptr);
        EXPECT_EQ(after.running, running);
    }
}

// Event-source registrations that StartLogger makes, recorded; each one is passed on to the
// system, or fails when `failRegistration` is set.
std::mutex registrationsMutex;
std::vector<std::wstring> registrations;
bool failRegistration = false;

HANDLE WINAPI RecordRegistration(LPCWSTR server, LPCWSTR source) {
    std::lock_guard lock(registrationsMutex);
    registrations.push_back(server == nullptr ? std::wstring(source)
                                              : std::wstring(server) + L"|" + source);
    if (failRegistration) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return ::RegisterEventSourceW(server, source);
}

class RecordedRegistrations {
  public:
    explicit RecordedRegistrations(bool fail) {
        std::lock_guard lock(registrationsMutex);
        registrations.clear();
        failRegistration = fail;
        details::SetRegisterEventSourceFunction(&RecordRegistration);
    }
    ~RecordedRegistrations() { details::SetRegisterEventSourceFunction(nullptr); }
    RecordedRegistrations(const RecordedRegistrations&) = delete;
    RecordedRegistrations& operator=(const RecordedRegistrations&) = delete;

    std::vector<std::wstring> Take() {
        std::lock_guard lock(registrationsMutex);
        return std::exchange(registrations, {});
    }
};

TEST(StartLogger, RegistersTheExecutablesNameWithoutItsExtensionOnTheLocalComputer) {
    RecordedRegistrations recorded(false);
    {
        TestLoggerInFolder logger;
        EXPECT_NE(Snapshot().eventSource, nullptr);
        EXPECT_EQ(StartLogger(), 0u);  // already running: no second registration
    }
    EXPECT_EQ(recorded.Take(), std::vector<std::wstring>{L"logging_tests"});
}

TEST(StartLogger, AFailedRegistrationLeavesTheEventSourceNullAndStillStarts) {
    RecordedRegistrations recorded(true);
    TestLoggerInFolder logger;
    const Handles started = Snapshot();
    EXPECT_NE(started.writer, nullptr);
    EXPECT_EQ(started.eventSource, nullptr);
    EXPECT_TRUE(started.running);
    EXPECT_EQ(recorded.Take().size(), 1u);
}

// A writer thread that cannot be created, failing as the C runtime does: no handle, and the
// reason in errno.
int threadStartErrno = 0;

std::uintptr_t __cdecl FailThreadStart(void*, unsigned, unsigned(__stdcall*)(void*), void*,
                                       unsigned, unsigned*) {
    errno = threadStartErrno;
    return 0;
}

TEST(StartLogger, AWriterThatCannotStartGivesTheMappedErrorAndLeavesEntriesDropped) {
    // The reasons the runtime gives: too many threads, a bad argument, too few resources.
    const struct {
        int threadErrno;
        DWORD result;
    } cases[] = {
        {.threadErrno = EAGAIN, .result = ERROR_INVALID_FUNCTION},
        {.threadErrno = EINVAL, .result = ERROR_INVALID_PARAMETER},
        {.threadErrno = EACCES, .result = ERROR_ACCESS_DENIED},
    };
    LoggerSettingsGuard settings;
    const FunctionInPlace failing(&details::SetBeginThreadFunction, &FailThreadStart);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "errno " << c.threadErrno);
        settings.Apply({.minimumLevel = LogLevel::Debug, .running = false});
        DrainQueue(TheLogger().Queue);
        threadStartErrno = c.threadErrno;
        EXPECT_EQ(StartLogger(), c.result);
        const Handles failed = Snapshot();
        EXPECT_EQ(failed.writer, nullptr);
        EXPECT_FALSE(failed.running);
        // With no writer, an accepted entry would wait in the queue for ever.
        LogMessage(LogLevel::Critical, L"c", L"nobody would write this");
        EXPECT_TRUE(DrainQueue(TheLogger().Queue).empty());
        // The registered event source goes with the stop, as after any start.
        StopLogger();
        EXPECT_EQ(Snapshot().eventSource, nullptr);
    }
}

TEST(StartLogger, ASecondStartChangesNothing) {
    TestLoggerInFolder logger;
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
    TestLoggerInFolder logger;
    StopLogger();
    Handles after = Snapshot();
    EXPECT_EQ(after.writer, nullptr);
    EXPECT_EQ(after.eventSource, nullptr);
    EXPECT_TRUE(after.running);
    StopLogger();
    after = Snapshot();
    EXPECT_EQ(after.writer, nullptr);
}

// The handle of the writer thread that the C runtime gave the last start.
HANDLE startedThread = nullptr;

std::uintptr_t __cdecl RecordThreadStart(void* security, unsigned stackSize,
                                         unsigned(__stdcall* start)(void*), void* argument,
                                         unsigned flags, unsigned* threadId) {
    const std::uintptr_t thread =
        ::_beginthreadex(security, stackSize, start, argument, flags, threadId);
    startedThread = reinterpret_cast<HANDLE>(thread);
    return thread;
}

TEST(StopLogger, ClosesTheHandleThatTheStartWasGiven) {
    const FunctionInPlace recorded(&details::SetBeginThreadFunction, &RecordThreadStart);
    startedThread = nullptr;
    TestLoggerInFolder logger;
    ASSERT_NE(startedThread, nullptr);
    const UniqueHandle writer = DuplicateWriterThread();
    ASSERT_TRUE(writer);
    DWORD flags = 0;
    ASSERT_TRUE(::GetHandleInformation(startedThread, &flags)) << ::GetLastError();
    StopLogger();
    // The writer has ended, so no thread of the process makes a handle that could take the
    // closed one's value before this looks.
    ASSERT_EQ(::WaitForSingleObject(writer.get(), 0), WAIT_OBJECT_0) << "the writer still runs";
    EXPECT_FALSE(::GetHandleInformation(startedThread, &flags))
        << "the writer thread's handle is still open after the stop";
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(StartLogger, AfterAStopWritesWhatWasQueuedMeanwhileFirst) {
    TestLoggerInFolder logger({.lineFields = 0});
    LogMessage(LogLevel::Info, L"c", L"before stop");
    StopLogger();
    LogMessage(LogLevel::Info, L"c", L"while stopped 1");
    LogMessage(LogLevel::Info, L"c", L"while stopped 2");
    EXPECT_EQ(ReadLog(logger.LogPath()), std::vector<std::wstring>{L"before stop"});

    ASSERT_EQ(StartLogger(), 0u);
    EXPECT_NE(Snapshot().writer, nullptr);
    {
        CriticalSectionGuard lock(LoggerLock());
        EXPECT_EQ(TheLogger().LogFilePath, logger.LogPath());
    }
    LogMessage(LogLevel::Info, L"c", L"after restart");
    // The restarted writer ends at this stop's own request, in milliseconds; one that got no
    // request of its own would keep the stop waiting its whole bound of 15 s.
    constexpr ULONGLONG kRestartedStopMs = 5000;
    const ULONGLONG stopStarted = ::GetTickCount64();
    EXPECT_TRUE(StopWithinItsBound()) << "the restarted writer did not end at the stop";
    const ULONGLONG stopMs = ::GetTickCount64() - stopStarted;
    EXPECT_LT(stopMs, kRestartedStopMs)
        << "the stop of the restarted writer took " << stopMs << " ms";
    EXPECT_EQ(ReadLog(logger.LogPath()),
              (std::vector<std::wstring>{L"before stop", L"while stopped 1", L"while stopped 2",
                                         L"after restart"}));
}

// A writer that cannot finish in time: more entries are queued ahead of the stop request than
// the bounded wait of StopLogger allows for, each of them taking a second in its report, and
// each one releasing LoggerLock when it is done.
constexpr int kSlowEntries = 20;
constexpr DWORD kSlowReportMs = 1000;
static_assert(kSlowEntries * kSlowReportMs > kWriterStopWaitMs + 2 * kSlowReportMs,
              "the slow entries must outlast the stop's wait");
std::atomic<int> slowReportsDone{0};

BOOL WINAPI OneSecondReport(HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD, LPCWSTR*, LPVOID) {
    ::Sleep(kSlowReportMs);
    ++slowReportsDone;
    return TRUE;
}

TEST(StopLogger, GoesOnWhenTheWriterCannotFinishInTime) {
    slowReportsDone = 0;
    const FunctionInPlace slow(&details::SetReportEventFunction, &OneSecondReport);
    TestLoggerInFolder logger({.defaultOutputs = OutputEventLog});
    UniqueHandle writer;
    {
        // All queued before the writer takes the first.
        CriticalSectionGuard hold(LoggerLock());
        writer = DuplicateWriterThread();
        ASSERT_TRUE(writer);
        for (int i = 0; i < kSlowEntries; ++i) {
            LogMessage(LogLevel::Info, L"c", L"slow " + std::to_wstring(i));
        }
    }

    const auto stopStarted = std::chrono::steady_clock::now();
    auto stop = StartOnThread([] {
        StopLogger();
        return slowReportsDone.load();
    });
    // Far beyond the wait plus one entry; only a StopLogger that waits for ever reaches it.
    if (!stop.EndedWithin(kWorkLimitMs)) {
        FailHungWait(kWorkLimitMs, "StopLogger to return");
    }
    const auto stopMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - stopStarted)
                            .count();
    const int reportedByThen = stop.get();
    EXPECT_LT(reportedByThen, kSlowEntries) << "StopLogger waited until every entry was written";
    // A writer still at work gets the stop's whole 15 s, and no more than a report beyond.
    EXPECT_GE(stopMs, 14'500) << "StopLogger gave up on the writer early";
    EXPECT_LE(stopMs, 60'000) << "StopLogger waited past its bound";
    const Handles after = Snapshot();
    EXPECT_EQ(after.writer, nullptr);
    EXPECT_EQ(after.eventSource, nullptr);

    // The writer works on without the released event source and ends at the stop request;
    // waited for here so that it is gone before the next test starts a writer of its own.
    if (::WaitForSingleObject(writer.get(), kWorkLimitMs) != WAIT_OBJECT_0) {
        FailHungWait(kWorkLimitMs, "the old writer to reach the stop request");
    }
    EXPECT_EQ(slowReportsDone.load(), reportedByThen) << "reported after the source was released";
}

TEST(StopLogger, WhileOthersSubmitEachAcceptedEntryIsWrittenOnceInOrderAndTheRestAfterARestart) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 400;
    TestLoggerInFolder logger({.lineFields = LineContext});
    StartLine start(kThreads + 1);
    std::atomic<int> submitted{0};
    {
        TestJoinedThreads submitters;
        for (int t = 0; t < kThreads; ++t) {
            submitters.Start([t, &start, &submitted] {
                if (!start.ArriveAndWait(kStepLimitMs)) {
                    ADD_FAILURE() << "the start line";
                    return;
                }
                for (int i = 0; i < kPerThread; ++i) {
                    LogMessage(LogLevel::Info, std::to_wstring(t), std::to_wstring(i));
                    ++submitted;
                }
            });
        }
        ASSERT_TRUE(start.ArriveAndWait(kStepLimitMs)) << "the submitters to start";
        WaitUntil([&submitted] { return submitted >= kThreads * kPerThread / 4; }, kWorkLimitMs,
                  "the submitters to be a quarter through their entries");
        // A writer still busy after the stop's bounded wait would write on beside the next one.
        StopAndAwaitTheWriter(kWorkLimitMs);
        submitters.JoinWithin(kWorkLimitMs, "the submitters");
    }
    const std::vector<std::wstring> atStop = ReadLog(logger.LogPath());
    ASSERT_EQ(StartLogger(), 0u);
    WaitUntilLogHolds(logger.LogPath(), kThreads * kPerThread, kWorkLimitMs);
    StopLogger();
    const std::vector<std::wstring> all = ReadLog(logger.LogPath());

    // Each thread's entries, in the order they were written.
    const auto tally = [](const std::vector<std::wstring>& lines) {
        EntryTally tally(NumberedSources(kThreads), kPerThread);
        for (const std::wstring& line : lines) {
            if (const auto parsed = ParseLogLine(line, LineContext)) {
                tally.Add(std::stoul(parsed->context), std::stoul(parsed->message));
            } else {
                tally.AddForeign();
            }
        }
        return tally;
    };
    // Up to the stop, a gapless start of each thread's entries; after the restart, all.
    const EntryTally first = tally(atStop);
    EXPECT_TRUE(first.InOrder()) << "up to the stop: " << first.Summary();
    const EntryTally whole = tally(all);
    EXPECT_TRUE(whole.Whole()) << "after the restart: " << whole.Summary();
    ASSERT_LE(atStop.size(), all.size());
    EXPECT_TRUE(std::equal(atStop.begin(), atStop.end(), all.begin()))
        << "the restart rewrote what was written before the stop";
    std::printf("%zu of %zu lines were written before the stop\n", atStop.size(), all.size());
}

// Two stops overlap (the console's Ctrl+C stops the logger beside the entry point's stop)
// while the writer is held in its file step: the first to end its wait leaves the writer's
// handle to the other, which still waits on it.
TEST(StopLogger, TheFirstOfTwoOverlappingStopsToEndLeavesTheHandleToTheOther) {
    TestLoggerInFolder logger;
    HeldLogWrites held;
    const UniqueHandle writer = DuplicateWriterThread();
    ASSERT_TRUE(writer);
    // Taken before the write is held: a file step that holds LoggerLock would hold this too.
    const HANDLE waitedOn = Snapshot().writer;
    LogMessage(LogLevel::Info, L"c", L"stuck");
    ASSERT_TRUE(held.WriteHeldWithin(kStepLimitMs)) << "the writer never reached its write";

    auto first = StartOnThread([] {
        StopLogger();
        return true;
    });
    // The second starts its wait this much later, and ends it as much after the first.
    constexpr DWORD kLaterMs = 5000;
    ::Sleep(kLaterMs);
    auto second = StartOnThread([] {
        StopLogger();
        return true;
    });
    if (!first.EndedWithin(kWriterStopWaitMs + kStepLimitMs)) {
        FailHungWait(kWriterStopWaitMs + kStepLimitMs, "the first stop to return");
    }
    ASSERT_FALSE(second.EndedWithin(0)) << "the second stop ended with the first: no overlap";
    DWORD flags = 0;
    EXPECT_EQ(Snapshot().writer, waitedOn) << "released while the second stop waits on it";
    EXPECT_TRUE(::GetHandleInformation(waitedOn, &flags))
        << "the handle the second stop waits on was closed: " << ::GetLastError();

    held.LetGo();
    if (!second.EndedWithin(kWorkLimitMs)) {
        FailHungWait(kWorkLimitMs, "the second stop to return");
    }
    if (::WaitForSingleObject(writer.get(), kWorkLimitMs) != WAIT_OBJECT_0) {
        FailHungWait(kWorkLimitMs, "the writer to end once its log file answered");
    }
    const Handles after = Snapshot();
    EXPECT_EQ(after.writer, nullptr);
    EXPECT_EQ(after.eventSource, nullptr);
    EXPECT_EQ(ReadLog(logger.LogPath()).size(), 1u);
}

}  // namespace
