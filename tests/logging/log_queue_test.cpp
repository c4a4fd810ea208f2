/*
 * Checks the contract between LogQueue's Push and Pop, including what happens when one of its two
 * handles is missing or in an odd state. A mutex guards the entries and an auto-reset event wakes
 * a waiting Pop. A null entry from Pop has three meanings that only the error tells apart: 0 for
 * the stop request, kStaleWakeUp for a signal with nothing queued, and ERROR_FUNCTION_FAILED for a
 * handle that is missing. A Pop that may block runs on another thread, so that the test can time
 * it.
 */
#include "logging/log_queue.h"

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/gtest/joined_threads.h"
#include "winutil/unique_handle.h"

namespace {

std::unique_ptr<LogEntry> MakeEntry(const wchar_t* message) {
    auto entry = std::make_unique<LogEntry>();
    entry->Message = message;
    return entry;
}

// Keeps both results of one Pop together, since a null entry says nothing without its error.
struct Popped {
    std::unique_ptr<LogEntry> entry;
    DWORD error = 0xDEADBEEF;
};

auto StartPop(LogQueue& queue) {
    // The thread refers to the caller's queue, so the queue must outlive the Pop.
    return StartOnThread([&queue] {
        Popped popped;
        popped.entry = queue.Pop(popped.error);
        return popped;
    });
}

// A queue whose handles the test can also reach, to signal or inspect the event directly.
struct OpenQueue {
    // The mutex starts unowned and the event unsignalled and auto-reset. Members are initialised
    // in the order of their declaration, so both handles must stay declared above the queue that
    // is built from them.
    OpenQueue()
        : mutex(::CreateMutexW(nullptr, FALSE, nullptr)),
          event(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          queue(details::QueueHandles{UniqueHandle(mutex), UniqueHandle(event)}) {}

    // Takes the signal if there is one: the event resets itself when a wait passes.
    bool EventSignalled() const { return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

    // Plain copies of handles that the queue owns and closes: the test must not close them, nor
    // use them after the queue is gone.
    const HANDLE mutex;
    const HANDLE event;
    LogQueue queue;
};

TEST(LogQueue, PopWaitsOnAnEmptyQueueForEachPushAndForTheStopRequest) {
    LogQueue queue;

    auto first = StartPop(queue);
    // Still waiting after the quiet time is the expected result: nothing has been pushed yet.
    EXPECT_FALSE(first.EndedWithin(kQuietWaitMs)) << "Pop returned unasked";
    queue.Push(MakeEntry(L"first"));
    ASSERT_TRUE(first.EndedWithin(kStepLimitMs));
    Popped popped = first.get();
    ASSERT_NE(popped.entry, nullptr);
    EXPECT_EQ(popped.entry->Message, L"first");
    EXPECT_EQ(popped.error, 0u);

    auto stop = StartPop(queue);
    EXPECT_FALSE(stop.EndedWithin(kQuietWaitMs)) << "Pop returned unasked";
    queue.Push(nullptr);
    ASSERT_TRUE(stop.EndedWithin(kStepLimitMs));
    popped = stop.get();
    EXPECT_EQ(popped.entry, nullptr);
    EXPECT_EQ(popped.error, 0u);
}

TEST(LogQueue, TwoPushesAndOneWakeUpGiveBothInOrderWithoutASecondWait) {
    OpenQueue open;
    open.queue.Push(MakeEntry(L"one"));
    open.queue.Push(MakeEntry(L"two"));  // the auto-reset event holds a single wake-up

    DWORD error = 0xDEADBEEF;
    std::unique_ptr<LogEntry> entry = open.queue.Pop(error);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Message, L"one");
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(open.EventSignalled()) << "a Pop that finds entries clears the signal";

    // No signal is pending now: a Pop that waited would hang until the rescue push below.
    auto next = StartPop(open.queue);
    const bool returned = next.EndedWithin(kStepLimitMs);
    // The rescue push comes before the ASSERT. Leaving the test with the Pop still waiting would
    // destroy the queue under that thread.
    if (!returned) {
        open.queue.Push(nullptr);
    }
    ASSERT_TRUE(returned) << "Pop waited although an entry was queued";
    Popped popped = next.get();
    ASSERT_NE(popped.entry, nullptr);
    EXPECT_EQ(popped.entry->Message, L"two");
    EXPECT_EQ(popped.error, 0u);
}

TEST(LogQueue, AStaleSignalGivesNullWith487AndLeavesTheQueueUsable) {
    OpenQueue open;
    // A wake-up without an entry, as no Push came before it.
    ASSERT_TRUE(::SetEvent(open.event));

    DWORD error = 0xDEADBEEF;
    EXPECT_EQ(open.queue.Pop(error), nullptr);
    EXPECT_EQ(error, LogQueue::kStaleWakeUp);
    // Pins the number itself, so that a change to the constant does not pass unnoticed.
    EXPECT_EQ(LogQueue::kStaleWakeUp, 487u);

    open.queue.Push(MakeEntry(L"after"));
    open.queue.Push(MakeEntry(L"later"));
    // Both pushes came before the first Pop, so one signal has to serve for two entries. The error
    // still holds 487 from above, so the first 0 must be newly written.
    for (const wchar_t* expected : {L"after", L"later"}) {
        std::unique_ptr<LogEntry> entry = open.queue.Pop(error);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Message, expected);
        EXPECT_EQ(error, 0u);
    }
}

TEST(LogQueue, WithoutItsMutexPushDropsAndPopFails) {
    const HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The queue owns the event from here on; the test keeps the plain handle only to look at its
    // state.
    LogQueue queue(details::QueueHandles{UniqueHandle(), UniqueHandle(event)});
    queue.Push(MakeEntry(L"dropped"));
    queue.Push(nullptr);
    // A dropped entry wakes nobody: a Push that linked its node regardless would signal.
    EXPECT_NE(::WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0))
        << "a Push without the mutex signalled an entry";

    // Starts at 0 here because a failure is expected: the code must come from Pop.
    DWORD error = 0;
    EXPECT_EQ(queue.Pop(error), nullptr);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FUNCTION_FAILED));
}

TEST(LogQueue, WithoutItsEventPopGivesWhatIsQueuedThenFails) {
    LogQueue queue(details::QueueHandles{UniqueHandle(::CreateMutexW(nullptr, FALSE, nullptr)),
                                         UniqueHandle()});
    queue.Push(MakeEntry(L"queued"));

    DWORD error = 0xDEADBEEF;
    // Succeeds without the event because an entry is already there, so Pop has nothing to wait
    // for. The next Pop finds the queue empty, needs the event and must fail rather than block.
    std::unique_ptr<LogEntry> entry = queue.Pop(error);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Message, L"queued");
    EXPECT_EQ(error, 0u);

    EXPECT_EQ(queue.Pop(error), nullptr);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FUNCTION_FAILED));
}

// Windows makes the next waiter the owner of an abandoned mutex, though the wait returns
// WAIT_ABANDONED instead of WAIT_OBJECT_0. A Push that treats this as a failure must therefore
// still release the mutex, or every other thread stays locked out.
TEST(LogQueue, AnAbandonedMutexFailsOneWaitAndIsNotLeftHeld) {
    OpenQueue open;
    // A thread that ends while it owns the mutex leaves it abandoned.
    TestJoinedThreads owner;
    owner.Start([mutex = open.mutex] {
        EXPECT_EQ(::WaitForSingleObject(mutex, kStepLimitMs), WAIT_OBJECT_0);
    });
    owner.JoinWithin(kStepLimitMs, "a thread to take the queue's mutex and end");

    open.queue.Push(MakeEntry(L"dropped"));  // its wait reports the abandonment

    // From another thread: this one would pass a mutex it still held.
    auto other = StartOnThread([&open] {
        open.queue.Push(MakeEntry(L"kept"));
        Popped popped;
        popped.entry = open.queue.Pop(popped.error);
        return popped;
    });
    ASSERT_TRUE(other.EndedWithin(kStepLimitMs))
        << "the mutex stayed held after the abandoned wait";
    Popped popped = other.get();
    ASSERT_NE(popped.entry, nullptr);
    // The first entry out is "kept", which shows that the Push that met the abandonment queued
    // nothing.
    EXPECT_EQ(popped.entry->Message, L"kept");
    EXPECT_EQ(popped.error, 0u);
}

}  // namespace
