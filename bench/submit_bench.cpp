#include "bench/submit_bench.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "bench/bench_logger.h"
#include "bench/figures.h"
#include "bench/sample_entry.h"
#include "bench/samples.h"
#include "bench/spin_barrier.h"
#include "bench/submit_floor.h"
#include "bench/timed_rounds.h"
#include "logging/log_message.h"
#include "logging/log_writer.h"
#include "logging/logger.h"
#include "tests/support/common/function_in_place.h"
#include "tests/support/common/joined_threads.h"
#include "tests/support/common/log_reader.h"
#include "tests/support/common/wait_limits.h"

namespace {

constexpr size_t kWarmUpEntries = 10;

// The writer's event step is the last thing it does for an entry, so counting the reports
// tells when every entry submitted so far has been written.
std::atomic<size_t> entriesWritten{0};

BOOL WINAPI CountWrittenEntry(HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD, LPCWSTR*, LPVOID) {
    entriesWritten.fetch_add(1, std::memory_order_release);
    return TRUE;
}

// Every round starts with an idle writer: a submission measured while the writer works
// would mostly measure the wait for LoggerLock, which the writer takes for each entry's
// settings and its event step, and the writer's own calls to the Wine server. After its
// report the writer still frees the entry, leaves LoggerLock and goes through the mutex of its next
// Pop before it waits for the event; the pause lets it get there.
void WaitUntilWritten(size_t submitted) {
    SpinUntil([&] { return entriesWritten.load(std::memory_order_acquire) >= submitted; },
              "the writer to write the entries submitted so far");
    PauseBetweenRounds();
}

void SubmitSample() {
    LogMessage(kSampleLevel, kSampleContext, kSampleMessage);
}

void SubmitRejected() {
    // MinimumLevel is Debug, the lowest named level.
    LogMessage(static_cast<LogLevel>(static_cast<int>(LogLevel::Debug) - 1), kSampleContext,
               kSampleMessage);
}

// The machine's load drifts while a benchmark runs, so the three kinds of call are measured
// in alternating kChunks, and each sees the same spells of load.
constexpr size_t kChunks = 10;

struct SubmitSamples {
    Samples accepted;
    Samples rejected;
    Samples floor;
};

SubmitSamples MeasureSubmissions(size_t threads, size_t rounds) {
    SubmitSamples result;
    entriesWritten.store(0);
    const FunctionInPlace<details::ReportEventFunction> counting(&details::SetReportEventFunction,
                                                                 &CountWrittenEntry);
    BenchLogger logger(OutputFile | OutputEventLog);
    bool paced = false;
    {
        CriticalSectionGuard lock(LoggerLock());
        paced = TheLogger().EventSource.valid();
    }
    if (!paced) {
        PrintFailure("no event source, so the rounds cannot wait for the writer");
    }
    size_t submitted = 0;
    const auto waitForWriter = [&] {
        if (paced) {
            WaitUntilWritten(submitted);
        } else {
            PauseBetweenRounds();
        }
    };

    // The first calls pay for creating the log file and for libraries loaded on first use.
    SubmitFloor floor;
    for (size_t i = 0; i < kWarmUpEntries; ++i) {
        SubmitSample();
        ++submitted;
        waitForWriter();
        floor.All();
    }
    const size_t chunkRounds = std::max<size_t>(1, rounds / kChunks);
    for (size_t chunk = 0; chunk < kChunks; ++chunk) {
        result.accepted.Append(TimeRounds(threads, chunkRounds, &SubmitSample, [&] {
            submitted += threads;
            waitForWriter();
        }));
        result.rejected.Append(
            TimeRounds(threads, chunkRounds, &SubmitRejected, &PauseBetweenRounds));
        result.floor.Append(TimeRounds(
            threads, chunkRounds, [&] { floor.All(); }, &PauseBetweenRounds));
    }
    logger.Stop();

    const size_t lines = CountLogLines(logger.LogPath());
    if (lines != submitted) {
        PrintFailure("submission: " + std::to_string(submitted) + " entries accepted, " +
                     std::to_string(lines) + " lines written");
    }
    return result;
}

// Where the floor goes: the identity queries against everything else, and what waking a
// waiting writer adds to the Push calls.
void PrintFloorParts(size_t submitRounds) {
    // Fewer rounds than the main figures: these only show proportions.
    const size_t rounds = std::max<size_t>(1, submitRounds / 4);
    SubmitFloor parts;
    const Samples identity = TimeRounds(
        1, rounds, [&] { parts.Identity(); }, &PauseBetweenRounds);
    const Samples rest = TimeRounds(
        1, rounds, [&] { parts.WithoutIdentity(); }, &PauseBetweenRounds);
    const Samples push = TimeRounds(
        1, rounds, [&] { parts.Push(); }, &PauseBetweenRounds);

    // A stand-in for the idle writer: waits for the event, then takes the mutex to unlink.
    std::atomic<bool> stop{false};
    JoinedThreads writer(&PrintFailure);
    writer.Start([&] {
        while (!stop.load()) {
            ::WaitForSingleObject(parts.ItemAvailable(), INFINITE);
            if (::WaitForSingleObject(parts.QueueMutex(), INFINITE) == WAIT_OBJECT_0) {
                ::ReleaseMutex(parts.QueueMutex());
            }
        }
    });
    // Time for the stand-in to reach its wait before the first timed push.
    ::Sleep(kOtherThreadTimeMs);
    const Samples woken = TimeRounds(
        1, rounds, [&] { parts.Push(); }, &PauseBetweenRounds);
    stop.store(true);
    ::SetEvent(parts.ItemAvailable());
    writer.JoinWithin(kWorkLimitMs, "the stand-in writer to end");

    PrintFigure("submit_floor_identity_ns_median", identity.Median(), "ns");
    PrintFigure("submit_floor_without_identity_ns_median", rest.Median(), "ns");
    PrintFigure("submit_floor_push_ns_median", push.Median(), "ns");
    PrintFigure("submit_floor_push_waking_writer_ns_median", woken.Median(), "ns");
}

double MeasureThreads(size_t threads, size_t samples, const std::string& suffix) {
    const size_t rounds = samples / threads;
    const SubmitSamples submissions = MeasureSubmissions(threads, rounds);

    const double accepted = submissions.accepted.Median();
    const double floor = submissions.floor.Median();
    PrintFigure("submit_accepted_ns_median" + suffix, accepted, "ns");
    PrintFigure("submit_accepted_ns_p99" + suffix, submissions.accepted.Quantile(0.99), "ns");
    PrintFigure("submit_rejected_ns_median" + suffix, submissions.rejected.Median(), "ns");
    PrintFigure("submit_floor_ns_median" + suffix, floor, "ns");
    PrintRatio("submit_ratio" + suffix, accepted, floor);

    if (threads == 1) {
        PrintFloorParts(rounds);
    }
    return accepted;
}

}  // namespace

double RunSubmitBench(const BenchSettings& settings) {
    const double oneThread = MeasureThreads(1, settings.submitRounds, "");
    MeasureThreads(4, settings.submitRounds, "_4t");
    MeasureThreads(8, settings.submitRounds, "_8t");
    return oneThread;
}
