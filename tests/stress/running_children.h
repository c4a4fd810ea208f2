// Children of a stress test that it waits on while they run: each runs in its role on a thread
// of its own, and a wait for what the children signal (that they are ready, that one holds a
// lock) also watches their ends. A child that ends before it has signalled fails the test at
// once, named with its exit code and its output, instead of leaving the test to wait out the
// limit for a signal that can no longer come.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/common/joined_threads.h"
#include "tests/support/common/wait_limits.h"
#include "tests/support/gtest/child_role.h"
#include "tests/support/gtest/joined_threads.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

class RunningChildren {
  public:
    RunningChildren() { EXPECT_TRUE(anEnd_) << ::GetLastError(); }
    RunningChildren(const RunningChildren&) = delete;
    RunningChildren& operator=(const RunningChildren&) = delete;
    ~RunningChildren() {
        if (!children_.empty()) {
            JoinWithin(kWorkLimitMs, "the child processes to end");
        }
    }

    // Starts the next child, numbered from 0 in the order of the starts.
    void Start(std::wstring role, std::vector<std::wstring> arguments) {
        auto child = std::make_unique<Child>();
        child->role = std::move(role);
        Child& started = *child;
        // The thread writes only its child's record, and the test reads it only once the
        // child's end has been signalled.
        child->thread =
            StartThread(TestFailureAt({}), [this, &started, arguments = std::move(arguments)] {
                try {
                    started.result = RunChildRole(started.role, arguments);
                } catch (const std::exception& e) {
                    started.startFailure = e.what();
                } catch (...) {
                    started.startFailure = "an unknown exception";
                }
                started.ended.store(true);
                ::SetEvent(anEnd_.get());
            });
        children_.push_back(std::move(child));
    }

    // Waits, at most `limitMs`, until `signal` (an event or a semaphore, which the wait takes)
    // is signalled; true then. For a wait while every child should still run: when one has
    // ended, fails the test naming it and `what` the test waited for, and returns false. A
    // signal that never comes while the children live is a hang, which ends the process
    // (FailHungWait).
    [[nodiscard]] bool WaitForSignal(HANDLE signal, DWORD limitMs, std::string_view what) {
        const HANDLE handles[] = {signal, anEnd_.get()};
        const DWORD waited = ::WaitForMultipleObjects(2, handles, FALSE, limitMs);
        if (waited == WAIT_OBJECT_0) {
            return true;
        }
        if (waited != WAIT_OBJECT_0 + 1) {
            FailHungWait(limitMs, what);
        }
        for (size_t i = 0; i < children_.size(); ++i) {
            if (children_[i]->ended.load() && !children_[i]->named) {
                children_[i]->named = true;
                ADD_FAILURE() << "child " << i << " (" << children_[i]->role
                              << ") ended while the test waited for " << what << ": "
                              << Describe(*children_[i]);
            }
        }
        return false;
    }

    // Waits until every child has ended, at most `limitMs` in all (FailHungWait naming `what`
    // when they have not), and fails the test for each that did not end with exit code 0 and
    // has not been named at a wait already.
    void JoinWithin(DWORD limitMs, std::string_view what) {
        const ULONGLONG deadline = ::GetTickCount64() + limitMs;
        for (const auto& child : children_) {
            const ULONGLONG now = ::GetTickCount64();
            const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
            if (::WaitForSingleObject(child->thread.get(), left) != WAIT_OBJECT_0) {
                FailHungWait(limitMs, what);
            }
        }
        for (size_t i = 0; i < children_.size(); ++i) {
            const Child& child = *children_[i];
            const bool succeeded =
                child.startFailure.empty() && !child.result.timedOut && child.result.exitCode == 0;
            if (!succeeded && !child.named) {
                ADD_FAILURE() << "child " << i << " (" << child.role
                              << ") failed: " << Describe(child);
            }
        }
        children_.clear();
    }

  private:
    struct Child {
        std::wstring role;
        UniqueHandle thread;
        ChildResult result;
        std::string startFailure;  // what kept it from starting, if anything did
        std::atomic<bool> ended{false};
        bool named = false;  // its failure reported at a wait
    };

    static std::string Describe(const Child& child) {
        if (!child.startFailure.empty()) {
            return "it could not be started: " + child.startFailure;
        }
        return (child.result.timedOut ? std::string("timed out, ") : std::string()) + "exit code " +
               std::to_string(child.result.exitCode) + "\nstandard output:\n" +
               child.result.stdOut + "\nstandard error:\n" + child.result.stdErr;
    }

    // Set by the first child to end, and left set.
    UniqueHandle anEnd_{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::vector<std::unique_ptr<Child>> children_;
};
