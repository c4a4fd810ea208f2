#include "logging/log_rotation_lock.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/common/rotation_lock_policy_guard.h"
#include "tests/support/common/start_line.h"
#include "tests/support/common/wait_limits.h"
#include "tests/support/gtest/joined_threads.h"
#include "winutil/unique_handle.h"

namespace {

// A path of its own for each test and process, so that no other run shares the lock.
std::wstring LockTestPath(const wchar_t* test) {
    return L"C:\\lock-test\\" + std::to_wstring(::GetCurrentProcessId()) + L"\\" + test +
           L"\\tool.exe.log";
}

// A handle of the test's own on the lock's mutex. A named mutex goes when its last handle
// closes, and the next taker then makes a fresh one that nobody owns: the handle keeps the
// one under test, as the other runs that wait for a shared log do.
UniqueHandle KeepLockInExistence(const std::wstring& path) {
    UniqueHandle mutex(::CreateMutexW(nullptr, FALSE, details::LogRotationLockName(path).c_str()));
    EXPECT_TRUE(mutex) << ::GetLastError();
    return mutex;
}

// Takes the lock of `path` on a thread of its own, waiting as long as a step may take: a taker
// that waits this long was never let in.
bool TakeOnAnotherThread(const std::wstring& path) {
    auto result = StartOnThread([&path] { return LogRotationLock(path, kStepLimitMs).Held(); });
    if (!result.EndedWithin(kStepLimitMs)) {
        FailHungWait(kStepLimitMs, "a thread to take the rotation lock");
    }
    return result.get();
}

TEST(LogRotationLock, OneNameForEverySpellingOfOnePathAndAnotherForAnotherPath) {
    const std::wstring name = details::LogRotationLockName(L"C:\\Tools\\tool.exe.log");
    EXPECT_TRUE(name.starts_with(L"Global\\")) << testing::PrintToString(name);
    EXPECT_EQ(details::LogRotationLockName(L"c:\\TOOLS\\Tool.EXE.log"), name);
    EXPECT_EQ(details::LogRotationLockName(L"C:\\Tools\\sub\\..\\tool.exe.log"), name);
    EXPECT_NE(details::LogRotationLockName(L"C:\\Tools\\other.exe.log"), name);
    // Every character counts, the last one too.
    EXPECT_NE(details::LogRotationLockName(L"C:\\Tools\\tool.exe.lof"), name);
    EXPECT_NE(details::LogRotationLockName(L"C:\\Tools\\tool.exe.log2"), name);
    // A name that an object may carry, however long the path.
    EXPECT_EQ(details::LogRotationLockName(L"C:\\" + std::wstring(2000, L'a') + L".log").size(),
              name.size());
}

TEST(LogRotationLock, IsHeldByOneThreadAtATime) {
    const std::wstring path = LockTestPath(L"one-at-a-time");
    auto other = [&path] { return LogRotationLock(path, kQuietWaitMs).Held(); };
    {
        const LogRotationLock lock(path, kStepLimitMs);
        ASSERT_TRUE(lock.Held());
        auto result = StartOnThread(other);
        ASSERT_TRUE(result.EndedWithin(kStepLimitMs));
        EXPECT_FALSE(result.get()) << "a second holder while the first holds it";
    }
    auto result = StartOnThread(other);
    ASSERT_TRUE(result.EndedWithin(kStepLimitMs));
    EXPECT_TRUE(result.get()) << "released with its holder";
}

// The holder makes the lock (as the first run to rotate a log does) and its thread lives on
// after it let go, so a lock it still owned would not be handed on as abandoned either: the
// waiter gets it only by a real release.
TEST(LogRotationLock, AWaiterGetsItAsSoonAsTheHolderLetsGo) {
    const std::wstring path = LockTestPath(L"let-go");
    Gate holding;
    Gate letGo;
    Gate waiterDone;
    TestJoinedThreads holder;
    holder.Start([&] {
        {
            const LogRotationLock lock(path, kStepLimitMs);
            EXPECT_TRUE(lock.Held());
            holding.Open();
            EXPECT_TRUE(letGo.WaitFor(kStepLimitMs)) << "the test to say let go";
        }
        EXPECT_TRUE(waiterDone.WaitFor(kStepLimitMs)) << "the waiter to finish";
    });
    ASSERT_TRUE(holding.WaitFor(kStepLimitMs)) << "the holder to take the lock";
    const UniqueHandle kept = KeepLockInExistence(path);
    auto waiter = StartOnThread([&path] { return LogRotationLock(path, kStepLimitMs).Held(); });
    letGo.Open();
    if (!waiter.EndedWithin(kStepLimitMs)) {
        FailHungWait(kStepLimitMs, "the waiter to take the rotation lock");
    }
    EXPECT_TRUE(waiter.get()) << "the holder never let go of the lock";
    waiterDone.Open();
    holder.JoinWithin(kStepLimitMs, "the holder's thread to end");
}

// A run that ended inside its rotation leaves the lock abandoned; the next taker holds it and
// lets go of it as of any other, so the one after gets it too.
TEST(LogRotationLock, ALockLeftByAHolderThatEndedIsTakenAndLetGo) {
    const std::wstring path = LockTestPath(L"abandoned");
    const UniqueHandle kept = KeepLockInExistence(path);
    TestJoinedThreads ended;
    ended.Start([&path] {
        const UniqueHandle mutex(
            ::CreateMutexW(nullptr, FALSE, details::LogRotationLockName(path).c_str()));
        ASSERT_TRUE(mutex) << ::GetLastError();
        ASSERT_EQ(::WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0);
        // Ends owning it.
    });
    ended.JoinWithin(kStepLimitMs, "the thread that leaves the lock to end");
    {
        const LogRotationLock lock(path, kStepLimitMs);
        EXPECT_TRUE(lock.Held()) << "a lock left by an ended holder was not taken";
        EXPECT_FALSE(lock.TimedOut());
    }
    EXPECT_TRUE(TakeOnAnotherThread(path)) << "the taker of the abandoned lock never let go";
}

// A wait of the caller's own choosing says so, and leaves the rotations' policy alone.
TEST(LogRotationLock, SaysWhenItsWaitRanOut) {
    const RotationLockPolicyGuard policy;
    const std::wstring path = LockTestPath(L"timed-out");
    const LogRotationLock lock(path, kStepLimitMs);
    ASSERT_TRUE(lock.Held());
    auto other = StartOnThread([&path] {
        const LogRotationLock second(path, kQuietWaitMs);
        return !second.Held() && second.TimedOut();
    });
    ASSERT_TRUE(other.EndedWithin(kStepLimitMs));
    EXPECT_TRUE(other.get());
    EXPECT_FALSE(lock.TimedOut());
    EXPECT_FALSE(details::RotationLockStuck());
}

// A rotation's wait: a short one in a fresh run, and none once one has run out, so that a stuck
// holder costs a run one wait; the guard gives a test a fresh run and puts the flag back.
TEST(LogRotationLock, ARotationsWaitThatRunsOutMakesTheLaterOnesOnlyTry) {
    const bool found = details::RotationLockStuck();
    {
        const RotationLockPolicyGuard policy;
        const DWORD firstWaitMs = details::RotationLockWaitMs();
        EXPECT_GT(firstWaitMs, 0u) << "a fresh run waits for the lock";
        const std::wstring path = LockTestPath(L"policy");
        const LogRotationLock held(path, kStepLimitMs);
        ASSERT_TRUE(held.Held());
        auto rotation = StartOnThread([&path] {
            const LogRotationLock lock(path);
            return !lock.Held() && lock.TimedOut();
        });
        if (!rotation.EndedWithin(kStepLimitMs)) {
            FailHungWait(kStepLimitMs, "a rotation's wait for a held lock to run out");
        }
        EXPECT_TRUE(rotation.get());
        EXPECT_TRUE(details::RotationLockStuck());
        EXPECT_EQ(details::RotationLockWaitMs(), 0u);
        {
            const RotationLockPolicyGuard fresh;
            EXPECT_EQ(details::RotationLockWaitMs(), firstWaitMs);
        }
        EXPECT_TRUE(details::RotationLockStuck()) << "the guard put back what it found";
    }
    EXPECT_EQ(details::RotationLockStuck(), found);
}

// A rotation of a fresh run waits for a lock that another rotation holds for a while (here
// about 400 ms: a slow disk, a busy machine) and then lets go, instead of going on without it
// and renaming beside the other.
TEST(LogRotationLock, ARotationWaitsForALockHeldAWhileAndThenLetGo) {
    const RotationLockPolicyGuard policy;
    const std::wstring path = LockTestPath(L"held-a-while");
    constexpr DWORD kHeldMs = 400;
    Gate holding;
    TestJoinedThreads holder;
    holder.Start([&] {
        const LogRotationLock lock(path, kStepLimitMs);
        EXPECT_TRUE(lock.Held());
        holding.Open();
        ::Sleep(kHeldMs);
    });
    ASSERT_TRUE(holding.WaitFor(kStepLimitMs)) << "the holder to take the lock";
    auto rotation = StartOnThread([&path] {
        const LogRotationLock lock(path);
        return lock.Held() && !lock.TimedOut();
    });
    if (!rotation.EndedWithin(kStepLimitMs)) {
        FailHungWait(kStepLimitMs, "a rotation to take the rotation lock");
    }
    EXPECT_TRUE(rotation.get()) << "the rotation did not wait for the lock";
    EXPECT_FALSE(details::RotationLockStuck());
    holder.JoinWithin(kStepLimitMs, "the holder's thread to end");
}

}  // namespace
