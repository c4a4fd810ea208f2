#include "bench/flood_bench.h"

#include <string>

#include "winutil/windows_api.h"

#include <psapi.h>

#include "bench/bench_logger.h"
#include "bench/figures.h"
#include "bench/numbered_entries.h"
#include "bench/sample_entry.h"
#include "logging/log_message.h"
#include "logging/logger.h"
#include "tests/support/common/log_wait.h"
#include "tests/support/common/wait_limits.h"
#include "winutil/critical_section.h"

namespace {

// Private bytes of the process: what the heap has committed, the queued entries included.
// All of them are alive at the end of the flood, so its growth is their whole cost.
SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

}  // namespace

void RunFloodBench(const BenchSettings& settings) {
    const size_t entries = settings.floodEntries;
    BenchLogger logger(OutputFile);
    // One entry written first, so that the file exists and the writer has made its first
    // allocations before the baseline is read. The entries are numbered so that the log can
    // be read back entry by entry; the numbers take no more memory than the sample context.
    LogMessage(kSampleLevel, EntryNumber(0), kSampleMessage);
    WaitUntilLogHolds(&PrintFailure, logger.LogPath(), 1, kStepLimitMs);

    SIZE_T before = 0;
    SIZE_T queued = 0;
    {
        // LoggerLock is recursive, so LogMessage still gets it on this thread, while the
        // writer blocks on it with the first entry it took.
        CriticalSectionGuard holdWriter(LoggerLock());
        before = PrivateBytes();
        for (size_t i = 1; i <= entries; ++i) {
            LogMessage(kSampleLevel, EntryNumber(i), kSampleMessage);
        }
        queued = PrivateBytes();
    }
    const bool stoppedInTime = logger.Stop();

    const double growth = queued > before ? static_cast<double>(queued - before) : 0.0;
    PrintFigure("queued_entry_bytes", growth / static_cast<double>(entries), "bytes");
    if (!stoppedInTime) {
        PrintNote("flood: StopLogger's wait ran out before the queue was written; waited on");
    }
    EntryTally tally({::GetCurrentThreadId()}, entries + 1);
    TallyLogFile(tally, logger.LogPath());
    PrintTally("flood", tally);
}
