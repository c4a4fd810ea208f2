// Running a call on a thread of its own, for tests of calls that might hang.
#pragma once

#include <future>
#include <thread>
#include <utility>

// Runs `work` on a thread of its own. A hung call must fail the test, not hang it, so the
// thread is detached and the caller waits on the future with a limit.
template <typename Work>
auto StartOnThread(Work work) {
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    std::thread(std::move(task)).detach();
    return result;
}
