/*
 * Replaces the global operator new and delete with versions on the process heap, where one armed
 * thread counts its allocations down to a single std::bad_alloc. FailAllocation sets the counter
 * and the flag before the thread id, which operator new compares first.
 */
#include "tests/support/gtest/failing_allocation.h"

#include <atomic>
#include <cstddef>
#include <new>

#include "winutil/windows_api.h"

namespace {

std::atomic<DWORD> failingThread{0};
std::atomic<long> allocationsBeforeFailure{0};
std::atomic<bool> allocationFailed{false};

}  // namespace

void FailAllocation(long failAt) {
    allocationsBeforeFailure = failAt;
    allocationFailed = false;
    failingThread = ::GetCurrentThreadId();
}

void StopFailingAllocations() {
    failingThread = 0;
}

bool AllocationFailed() {
    return allocationFailed;
}

void* operator new(std::size_t size) {
    // The && leaves the counter alone on other threads. With failAt 2 the calls fetch 2, 1 and 0,
    // so the third throws; later ones fetch negative values and pass.
    if (failingThread.load(std::memory_order_relaxed) == ::GetCurrentThreadId() &&
        allocationsBeforeFailure.fetch_sub(1, std::memory_order_relaxed) == 0) {
        allocationFailed = true;
        throw std::bad_alloc();
    }
    // The process heap gives the 16-byte alignment that new promises on 64-bit Windows.
    if (void* block = ::HeapAlloc(::GetProcessHeap(), 0, size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    if (block != nullptr) {
        ::HeapFree(::GetProcessHeap(), 0, block);
    }
}

void operator delete(void* block, std::size_t) noexcept {
    ::operator delete(block);
}
