/*
 * Starts C runtime threads from a std::function and joins a group of them against one deadline.
 * The function lives on the heap so that it outlasts the call that started the thread.
 */
#include "tests/support/crt_thread.h"

#include <process.h>

#include <memory>
#include <utility>

namespace {

unsigned __stdcall RunWork(void* argument) {
    // Takes ownership first, so the work and what it captured are destroyed when the thread is
    // done.
    const std::unique_ptr<std::function<void()>> work(
        static_cast<std::function<void()>*>(argument));
    (*work)();
    return 0;
}

}  // namespace

UniqueHandle StartCrtThread(std::function<void()> work) {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    const uintptr_t thread = ::_beginthreadex(nullptr, 0, &RunWork, owned.get(), 0, nullptr);
    // On failure no thread took the work, so `owned` still frees it.
    if (thread == 0) {
        return {};
    }
    (void)owned.release();  // the thread owns it now
    // NOLINTNEXTLINE(performance-no-int-to-ptr): _beginthreadex returns the handle as an integer.
    return UniqueHandle(reinterpret_cast<HANDLE>(thread));
}

bool JoinThreadsWithin(const std::vector<UniqueHandle>& threads, DWORD timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (const UniqueHandle& thread : threads) {
        const ULONGLONG now = ::GetTickCount64();
        // The limit is shared: with 1000 ms, a first join that takes 300 leaves 700 for the rest.
        // Past the deadline the wait is 0, which still accepts threads that have ended.
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        if (::WaitForSingleObject(thread.get(), left) != WAIT_OBJECT_0) {
            return false;
        }
    }
    return true;
}
