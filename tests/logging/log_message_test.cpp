/*
 * Checks what LogMessage puts into TheLogger().Queue: which calls it drops, which fields it fills
 * in, and what is left when threads collide or memory runs out. The tests take the entries out
 * themselves, so they see each one as it was queued, before any output. LoggerSettingsGuard or
 * AcceptingLogger sets the shared logger up for a test, and a table of cases then changes one
 * setting at a time. Steps that could hang run on threads of their own and are waited for with a
 * limit, so a lost wake-up or a held lock fails the test.
 */
#include "logging/log_message.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "logging/logger.h"
#include "logging/split_user_name.h"
#include "tests/support/common/entry_tally.h"
#include "tests/support/common/logger_settings_guard.h"
#include "tests/support/common/queue_capture.h"
#include "tests/support/gtest/failing_allocation.h"
#include "tests/support/gtest/joined_threads.h"
#include "winutil/file_time.h"
#include "winutil/identity.h"
#include "winutil/unique_handle.h"

namespace {

// Gives the system time in the unit that FileTimeToTicks makes of an entry's time, so that
// readings before and after a call can bracket it by plain comparison.
std::uint64_t NowTicks() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return FileTimeToTicks(now);
}

TEST(LogMessage, DropsEveryLevelBeforeTheLoggerRuns) {
    const LoggerSettingsGuard settings({.minimumLevel = LogLevel::Debug, .running = false});
    // The largest 32-bit value passes any minimum level, so with Debug as the minimum only the
    // stopped logger can account for its being dropped.
    for (const LogLevel level : {LogLevel::Debug, LogLevel::Info, LogLevel::Error, LogLevel::None,
                                 static_cast<LogLevel>(std::numeric_limits<std::int32_t>::max())}) {
        LogMessage(level, L"main", L"too early");
    }
    EXPECT_TRUE(DrainQueue(TheLogger().Queue).empty());
}

TEST(LogMessage, AcceptsLevelsFromMinimumLevelUpInSignedOrder) {
    struct LevelCase {
        LogLevel minimum;
        LogLevel level;
        bool accepted;
    };
    // The last two rows need a signed comparison: read as unsigned, -1 would be 4294967295 and the
    // smallest value 2147483648, both above the minimum. The None rows show that None is a level
    // like the others in this order: as the minimum it lets itself and 6 through and stops
    // Critical.
    const LevelCase cases[] = {
        {LogLevel::Warning, LogLevel::Warning, true},
        {LogLevel::Warning, LogLevel::Info, false},
        {LogLevel::Warning, LogLevel::Error, true},
        {LogLevel::None, LogLevel::None, true},
        {LogLevel::None, LogLevel::Critical, false},
        {LogLevel::None, static_cast<LogLevel>(6), true},
        {LogLevel::Debug, static_cast<LogLevel>(-1), false},
        {LogLevel::Info, static_cast<LogLevel>(std::numeric_limits<std::int32_t>::min()), false},
    };
    AcceptingLogger accepting;
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "minimum " << static_cast<std::int32_t>(c.minimum)
                                        << ", level " << static_cast<std::int32_t>(c.level));
        accepting.Apply({.minimumLevel = c.minimum});
        LogMessage(c.level, L"main", L"boundary");
        const auto entries = accepting.Take();
        // The count is exact, so an entry left over from an earlier row would fail here too. It
        // must also stop the test, since entries[0] does not exist when nothing was queued.
        ASSERT_EQ(entries.size(), c.accepted ? 1u : 0u);
        if (c.accepted) {
            EXPECT_EQ(entries[0]->Level, c.level);
        }
    }
}

TEST(LogMessage, CapturesWhatLineFieldsAskForAndAlwaysTheSid) {
    struct FieldsCase {
        std::uint32_t fields;
        bool time;
        bool threadId;
        bool user;
    };
    // The mask decides only about time, thread and user. Message, context, level and SID are
    // expected in each row, even in the last one, where LineContext and LineLevel are not set.
    const FieldsCase cases[] = {
        {.fields = kAllLineFields, .time = true, .threadId = true, .user = true},
        {.fields = kAllLineFields & ~(LineTime | LineThreadId),
         .time = false,
         .threadId = false,
         .user = true},
        {.fields = kAllLineFields & ~LineUser, .time = true, .threadId = true, .user = false},
        {.fields = LineLevel | LineContext, .time = false, .threadId = false, .user = false},
        {.fields = LineTime, .time = true, .threadId = false, .user = false},
    };

    std::wstring name;
    ASSERT_EQ(GetCurrentUserName(name), 0u);
    std::wstring expectedDomain;
    std::wstring expectedUser;
    SplitUserName(name, expectedDomain, expectedUser);
    // Empty user fields below mean "not looked up" only while a lookup does give a name.
    ASSERT_FALSE(expectedDomain.empty() || expectedUser.empty())
        << "no DOMAIN\\user: " << name.c_str();

    PSID processSid = nullptr;
    ASSERT_EQ(GetProcessUserSid(&processSid), 0u);
    // Owns the SID until the test ends. It stands outside the loop because each row compares
    // against the same memory.
    const UniqueCrtMemory processSidOwner(processSid);

    AcceptingLogger accepting;
    for (const FieldsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "LineFields 0x" << std::hex << c.fields);
        accepting.Apply({.lineFields = c.fields});
        // The system clock moves in coarse steps, so both readings and the entry's time may well
        // be equal. That is why the bounds below include equality.
        const std::uint64_t before = NowTicks();
        LogMessage(LogLevel::Error, L"CreateFileAPIWrapper", L"Cannot open C:\\data\\in.xml");
        const std::uint64_t after = NowTicks();
        // Queued entries keep the marker: the writer reads DefaultOutputs when it writes.
        accepting.Apply({.defaultOutputs = OutputConsole});

        auto entries = accepting.Take();
        ASSERT_EQ(entries.size(), 1u);
        const LogEntry& entry = *entries[0];
        EXPECT_EQ(entry.Message, L"Cannot open C:\\data\\in.xml");
        EXPECT_EQ(entry.Context, L"CreateFileAPIWrapper");
        EXPECT_EQ(entry.Level, LogLevel::Error);
        EXPECT_EQ(entry.Outputs, UseDefaultOutputs);
        if (c.time) {
            EXPECT_GE(FileTimeToTicks(entry.Time), before);
            EXPECT_LE(FileTimeToTicks(entry.Time), after);
        } else {
            EXPECT_EQ(FileTimeToTicks(entry.Time), 0u);
        }
        // LogMessage runs on the calling thread, so this thread's own ID is the one to expect.
        // Windows gives no thread the ID 0, which leaves it free to mean "not captured".
        EXPECT_EQ(entry.ThreadId, c.threadId ? ::GetCurrentThreadId() : 0u);
        EXPECT_EQ(entry.UserDomain, c.user ? expectedDomain : L"");
        EXPECT_EQ(entry.UserName, c.user ? expectedUser : L"");
        // EqualSid needs two valid SIDs, so a null one has to end the test first. It compares
        // contents, as the entry's SID need not be the same memory as the test's.
        ASSERT_NE(entry.Sid, nullptr);
        EXPECT_TRUE(::EqualSid(entry.Sid, processSid));
    }
}

void SubmitThroughLogMessage(const std::wstring& text) {
    LogMessage(LogLevel::Info, L"producer", text);
}

// Goes round LogMessage, so no level check and no capture of fields slows the pushes down. The
// queue takes over the entry.
void SubmitStraightToTheQueue(const std::wstring& text) {
    auto entry = std::make_unique<LogEntry>();
    entry->Message = text;
    TheLogger().Queue.Push(std::move(entry));
}

// Each text carries its thread and index, so thread 2 submits "2:0", "2:1" and so on. The consumer
// reads the pair back and tallies it by thread, since only the order within one thread is
// promised. With four threads that makes 10000 entries through LogMessage and 80000 straight
// pushes.
TEST(LogMessage, ConcurrentSubmittersLoseNothingAndKeepEachThreadsOrder) {
    constexpr int kThreads = 4;
    struct SubmitCase {
        const char* name;
        void (*submit)(const std::wstring&);
        int perThread;
    };
    // LogMessage spends most of its time in the system, so pushes collide more often when
    // they come straight.
    const SubmitCase cases[] = {
        {"LogMessage", SubmitThroughLogMessage, 2500},
        {"Push", SubmitStraightToTheQueue, 20000},
    };
    AcceptingLogger accepting;

    for (const SubmitCase& c : cases) {
        SCOPED_TRACE(c.name);
        struct Seen {
            EntryTally tally;
            // Not 0 at the start, so a 0 at the end must have come from Pop.
            DWORD error = 0xDEADBEEF;
        };
        // The test takes the writer's place as the single consumer, popping while they push.
        auto consumer = StartOnThread([perThread = c.perThread] {
            Seen seen{.tally = EntryTally(NumberedSources(kThreads), perThread)};
            for (;;) {
                DWORD error = 0xDEADBEEF;
                std::unique_ptr<LogEntry> entry = TheLogger().Queue.Pop(error);
                if (entry) {
                    unsigned thread = 0;
                    unsigned index = 0;
                    // A text that does not give both numbers is counted as foreign rather than
                    // tallied under thread 0, index 0.
                    if (swscanf(entry->Message.c_str(), L"%u:%u", &thread, &index) == 2) {
                        seen.tally.Add(thread, index);
                    } else {
                        seen.tally.AddForeign();
                    }
                } else if (error != LogQueue::kStaleWakeUp) {
                    // A null entry ends the loop unless it was a stale wake-up. Error 0 then means
                    // the stop request, and any other value a failed Pop, which the test reports
                    // below.
                    seen.error = error;
                    return seen;
                }
            }
        });

        // Holds the producers back until all four have arrived, so that their pushes overlap. It
        // is declared before the threads that refer to it and so is destroyed after them.
        StartLine start(kThreads);
        TestJoinedThreads producers;
        for (int t = 0; t < kThreads; ++t) {
            producers.Start([t, &start, &c] {
                // A failed ASSERT leaves only this lambda; the entries this thread then never
                // submits show up in the tally.
                ASSERT_TRUE(start.ArriveAndWait(kStepLimitMs)) << "the other producers to start";
                for (int i = 0; i < c.perThread; ++i) {
                    c.submit(std::to_wstring(t) + L":" + std::to_wstring(i));
                }
            });
        }
        producers.JoinWithin(kWorkLimitMs, "the producers to submit their entries");
        // Pushed only once the producers have ended: the queue keeps its order, so the stop
        // request lies behind every entry. Pushed earlier, it could end the consumer with entries
        // still to come.
        TheLogger().Queue.Push(nullptr);

        ASSERT_TRUE(consumer.EndedWithin(kWorkLimitMs))
            << "the consumer to take every entry and the stop request";
        const Seen seen = consumer.get();
        EXPECT_EQ(seen.error, 0u) << "the consumer ended on a failed Pop";
        EXPECT_TRUE(seen.tally.Whole()) << seen.tally.Summary();
    }
}

TEST(LogMessage, OutOfMemoryReachesTheCallerWithBothLocksFreeAndNothingQueued) {
    AcceptingLogger accepting;
    // Long enough that no copy fits in a string's own small buffer.
    const std::wstring context(40, L'c');
    const std::wstring message(200, L'm');

    int failures = 0;
    bool completed = false;
    // Each round lets a later allocation fail, until LogMessage gets through without reaching it.
    // If it made six allocations, rounds 0 to 5 would throw and round 6 would complete. The limit
    // of 100 keeps the loop finite if it never does.
    for (long failAt = 0; failAt < 100 && !completed; ++failAt) {
        SCOPED_TRACE(testing::Message() << "allocation " << failAt << " fails");
        try {
            // Lives only inside the try block, so the failure is disarmed before the handler and
            // the checking thread below need memory.
            FailingAllocation failing(failAt);
            LogMessage(LogLevel::Error, context, message);
            completed = true;
        } catch (const std::bad_alloc&) {
            ++failures;
        }

        // Both locks are recursive for their owner, so only another thread can tell whether
        // this one still holds them. It notes how far it got, so a hang names the lock.
        auto reached = std::make_shared<std::atomic<int>>(0);
        // The thread holds its own share of the counter, so it can still write to it if it hangs
        // and the test has already returned.
        auto check = StartOnThread([reached] {
            *reached = 1;
            { CriticalSectionGuard lock(LoggerLock()); }
            *reached = 2;
            // Also empties the queue, so the entry count of one round cannot leak into the next.
            return DrainQueue(TheLogger().Queue).size();
        });
        // Indexed by the value of reached: 0 before the thread runs, 1 while it waits for
        // LoggerLock, 2 once it has gone on to the queue.
        const char* const stuck[] = {
            "the checking thread never started", "LoggerLock is still held",
            "the queue's mutex is still held, or its stop request was lost"};
        ASSERT_TRUE(check.EndedWithin(kStepLimitMs)) << stuck[reached->load()];
        EXPECT_EQ(check.get(), completed ? 1u : 0u);
    }
    EXPECT_TRUE(completed);
    // The entry, its two copies and the node at least, so failures surely came from inside.
    EXPECT_GE(failures, 4);
}

}  // namespace
