// Times one call per thread and round: the threads start each round together, and the
// coordinating thread runs `betweenRounds` while they are parked, outside every timing.
#pragma once

#include <vector>

#include "bench/figures.h"
#include "bench/samples.h"
#include "bench/spin_barrier.h"
#include "bench/stopwatch.h"
#include "tests/support/common/joined_threads.h"
#include "tests/support/common/wait_limits.h"
#include "winutil/windows_api.h"

// The pause between rounds that every kind of call gets, ours and the others' alike: a
// thread's first calls after a sleep run measurably slower than calls back to back, so a call
// measured without it would look cheaper than one measured with it.
inline constexpr DWORD kPauseBetweenRoundsMs = 1;
inline void PauseBetweenRounds() {
    ::Sleep(kPauseBetweenRoundsMs);
}

template <typename Call, typename BetweenRounds>
Samples TimeRounds(size_t threads, size_t rounds, Call call, BetweenRounds betweenRounds) {
    SpinBarrier start(threads + 1, "the threads of a round to start");
    SpinBarrier finish(threads + 1, "the timed calls of a round to return");
    std::vector<Samples> perThread(threads);
    JoinedThreads workers(&PrintFailure);
    for (size_t t = 0; t < threads; ++t) {
        perThread[t].Reserve(rounds);
        workers.Start([&, t] {
            for (size_t round = 0; round < rounds; ++round) {
                start.ArriveAndWait();
                const Stopwatch::Ticks begin = Stopwatch::Now();
                call();
                const Stopwatch::Ticks end = Stopwatch::Now();
                perThread[t].Add(Stopwatch::Nanoseconds(begin, end));
                finish.ArriveAndWait();
            }
        });
    }
    for (size_t round = 0; round < rounds; ++round) {
        start.ArriveAndWait();
        finish.ArriveAndWait();
        betweenRounds();
    }
    workers.JoinWithin(kWorkLimitMs, "the timed threads to end after their last round");
    Samples all;
    for (const Samples& samples : perThread) {
        all.Append(samples);
    }
    return all;
}
