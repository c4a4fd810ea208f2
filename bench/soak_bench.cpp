#include "bench/soak_bench.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "bench/bench_logger.h"
#include "bench/figures.h"
#include "bench/numbered_entries.h"
#include "bench/sample_entry.h"
#include "bench/spin_barrier.h"
#include "bench/stopwatch.h"
#include "logging/log_message.h"
#include "logging/log_writer.h"
#include "tests/support/common/function_in_place.h"
#include "tests/support/common/joined_threads.h"
#include "tests/support/common/log_reader.h"
#include "tests/support/common/rotated_copies.h"
#include "tests/support/common/wait_limits.h"
#include "winutil/unique_handle.h"

namespace {

// The event step stays on, as DefaultOutputs has it, but reports to a counter: the soak's
// entries would otherwise fill a real Application log on Windows.
std::atomic<size_t> entriesReported{0};

BOOL WINAPI CountReportedEntry(HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD, LPCWSTR*, LPVOID) {
    entriesReported.fetch_add(1, std::memory_order_relaxed);
    return TRUE;
}

// The paths of the rotated copies of the log, oldest first.
std::vector<std::wstring> RotatedCopyPaths(const BenchLogger& logger) {
    std::vector<std::wstring> copies = RotatedCopies(logger.LogPath());
    for (std::wstring& copy : copies) {
        copy = logger.Dir() / copy;
    }
    return copies;
}

// How often the soak looks at the count of reported entries: its figure ends when the last
// one is seen, so the look is frequent enough to add nothing that counts.
constexpr DWORD kReportedLookMs = 1;

// Waits until the writer has reported `entries` entries, the last step it takes for each:
// StopLogger's bounded wait would run out before the writer has caught up with eight
// submitters, and then it releases the event source, which ends the reports of the rest.
// Gives up when no entry was reported within a step's limit.
bool WaitUntilReported(size_t entries) {
    size_t seen = entriesReported.load();
    ULONGLONG lastProgress = ::GetTickCount64();
    while (seen < entries) {
        ::Sleep(kReportedLookMs);
        const size_t now = entriesReported.load();
        if (now != seen) {
            seen = now;
            lastProgress = ::GetTickCount64();
        } else if (::GetTickCount64() - lastProgress > kStepLimitMs) {
            return false;
        }
    }
    return true;
}

}  // namespace

void RunSoakBench(const BenchSettings& settings) {
    const size_t threads = settings.soakThreads;
    const size_t perThread = settings.soakEntriesPerThread;
    entriesReported.store(0);
    const FunctionInPlace<details::ReportEventFunction> counting(&details::SetReportEventFunction,
                                                                 &CountReportedEntry);
    BenchLogger logger{LoggerSettings{}};

    std::vector<DWORD> threadIds(threads);
    SpinBarrier start(threads + 1, "the soak's threads to start");
    JoinedThreads submitters(&PrintFailure);
    for (size_t t = 0; t < threads; ++t) {
        submitters.Start([&, t] {
            threadIds[t] = ::GetCurrentThreadId();
            start.ArriveAndWait();
            for (size_t i = 0; i < perThread; ++i) {
                LogMessage(kSampleLevel, EntryNumber(i), kSampleMessage);
            }
        });
    }
    start.ArriveAndWait();
    const Stopwatch::Ticks begin = Stopwatch::Now();
    submitters.JoinWithin(kLongRunLimitMs, "the soak's threads to submit their entries");
    const size_t entries = threads * perThread;
    const bool caughtUp = WaitUntilReported(entries);
    const Stopwatch::Ticks end = Stopwatch::Now();
    logger.Stop();

    const std::vector<std::wstring> copies = RotatedCopyPaths(logger);
    EntryTally tally(threadIds, perThread);
    for (const std::wstring& copy : copies) {
        TallyLogFile(tally, copy);
    }
    TallyLogFile(tally, logger.LogPath());

    PrintFigure("soak_entries", static_cast<double>(entries), "entries");
    PrintFigure("soak_rotations", static_cast<double>(copies.size()), "rotations");
    PrintTally("soak", tally);
    PrintFigure("soak_entries_per_s", static_cast<double>(entries) / Stopwatch::Seconds(begin, end),
                "entries/s");
    if (!caughtUp || entriesReported.load() != entries) {
        PrintFailure("soak: " + std::to_string(entries) + " entries submitted, " +
                     std::to_string(entriesReported.load()) + " reported to the event step");
    }
}
