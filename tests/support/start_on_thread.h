// Running a call on a thread of its own, for tests of calls that might hang.
#pragma once

#include <future>
#include <memory>
#include <utility>

#include "tests/support/bounded_wait.h"

// Runs `work` on a thread of its own. A hung call must fail the test, not hang it, so the
// thread is detached and the caller waits on the future with a limit. The thread is a C
// runtime thread, not a std::thread: under Wine a std::thread started after an exception has
// been seen not to start for longer than any limit while the machine was loaded.
template <typename Work>
auto StartOnThread(Work work) {
    auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
    auto result = task->get_future();
    StartDetachedThread([task] { (*task)(); });
    return result;
}
