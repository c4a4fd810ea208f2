/*
 * Checks that the guard holds its section for exactly its scope: after a normal exit, an exception
 * and nested entry. The owner could always enter again, so a second thread does the probing, with
 * bounded waits.
 */
#include "winutil/critical_section.h"

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/gtest/joined_threads.h"

namespace {

// Whether another thread can enter the section now (a critical section is recursive for its
// owner, so only another thread can tell whether it is held).
bool FreeForAnotherThread(CriticalSection& section) {
    auto entered = StartOnThread([&section] {
        const CriticalSectionGuard guard(section);
        return true;
    });
    // get() is reached only once the call has ended, so a section still held gives false after
    // kStepLimitMs.
    return entered.EndedWithin(kStepLimitMs) && entered.get();
}

TEST(CriticalSectionGuard, LeavesOnEveryWayOut) {
    CriticalSection section;
    { const CriticalSectionGuard guard(section); }
    EXPECT_TRUE(FreeForAnotherThread(section)) << "left entered after the scope ended";

    EXPECT_THROW(
        {
            const CriticalSectionGuard guard(section);
            throw std::runtime_error("leaving early");
        },
        std::runtime_error);
    EXPECT_TRUE(FreeForAnotherThread(section)) << "left entered after an exception";
}

TEST(CriticalSectionGuard, IsRecursiveForItsOwnerAndLeavesAsOftenAsItEntered) {
    CriticalSection section;
    {
        const CriticalSectionGuard outer(section);
        {
            const CriticalSectionGuard inner(section);  // must not wait for itself
        }
    }
    // Two entries need two leaves: after only one, this thread would still own the section.
    EXPECT_TRUE(FreeForAnotherThread(section));
}

TEST(CriticalSectionGuard, KeepsOtherThreadsOutWhileHeld) {
    CriticalSection section;
    Gate entered;
    // Held by pointer so that reset() can leave the section mid-test.
    auto held = std::make_unique<CriticalSectionGuard>(section);
    auto other = StartOnThread([&] {
        const CriticalSectionGuard inside(section);
        entered.Open();
    });
    EXPECT_FALSE(entered.WaitFor(kQuietWaitMs)) << "another thread entered a held section";
    held.reset();
    EXPECT_TRUE(entered.WaitFor(kStepLimitMs))
        << "the other thread never entered after the release";
    // The thread uses `section` and `entered` by reference, so it should end before they do.
    ASSERT_TRUE(other.EndedWithin(kStepLimitMs));
}

}  // namespace
