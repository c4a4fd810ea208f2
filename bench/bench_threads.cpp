/*
 * Collects the handles of started threads in one list, so that a single wait limit covers the
 * whole group. A join empties the list, and the destructor waits only for threads that no earlier
 * join has covered.
 */
#include "bench/bench_threads.h"

#include <utility>

#include "bench/run_failure.h"
#include "tests/support/crt_thread.h"

BenchThreads::~BenchThreads() {
    if (!threads_.empty()) {
        JoinWithin(kPartWaitLimitMs, "the threads of a part of the benchmark to finish");
    }
}

void BenchThreads::Start(std::function<void()> work) {
    UniqueHandle thread = StartCrtThread(std::move(work));
    if (!thread) {
        FailRun("a thread of the benchmark could not be started");
    }
    threads_.push_back(std::move(thread));
}

void BenchThreads::JoinWithin(DWORD limitMs, std::string_view what) {
    if (!JoinThreadsWithin(threads_, limitMs)) {
        FailTimedOutWait(limitMs, what);
    }
    threads_.clear();
}
