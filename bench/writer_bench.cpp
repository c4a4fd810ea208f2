#include "bench/writer_bench.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_logger.h"
#include "bench/figures.h"
#include "bench/sample_entry.h"
#include "bench/spin_barrier.h"
#include "bench/stopwatch.h"
#include "bench/submit_floor.h"
#include "bench/writer_floor.h"
#include "logging/log_line.h"
#include "logging/log_message.h"
#include "logging/logger.h"
#include "logging/split_user_name.h"
#include "tests/support/common/joined_threads.h"
#include "tests/support/common/log_reader.h"
#include "tests/support/common/log_wait.h"
#include "tests/support/common/temp_dir.h"
#include "tests/support/common/wait_limits.h"
#include "winutil/critical_section.h"
#include "winutil/identity.h"

namespace {

// The file line of the sample entry as the writer formats it, for the floor to write.
std::wstring SampleLine() {
    LogEntry entry;
    entry.Message.assign(kSampleMessage);
    entry.Context.assign(kSampleContext);
    std::wstring name;
    if (GetCurrentUserName(name) == ERROR_SUCCESS) {
        SplitUserName(name, entry.UserDomain, entry.UserName);
    }
    entry.ThreadId = ::GetCurrentThreadId();
    ::GetSystemTimeAsFileTime(&entry.Time);
    entry.Level = kSampleLevel;
    return FormatLogLine(entry, kAllLineFields);
}

double MeasureWriter(size_t threads, size_t entries, const std::string& suffix) {
    BenchLogger logger(OutputFile);
    const size_t perThread = entries / threads;
    SpinBarrier start(threads + 1, "the submitting threads to start");
    JoinedThreads submitters(&PrintFailure);
    for (size_t t = 0; t < threads; ++t) {
        submitters.Start([&] {
            start.ArriveAndWait();
            for (size_t i = 0; i < perThread; ++i) {
                LogMessage(kSampleLevel, kSampleContext, kSampleMessage);
            }
        });
    }
    start.ArriveAndWait();
    const Stopwatch::Ticks begin = Stopwatch::Now();
    submitters.JoinWithin(kLongRunLimitMs, "the submitting threads to submit their entries");
    const bool stoppedInTime = logger.Stop();
    const Stopwatch::Ticks end = Stopwatch::Now();

    const size_t submitted = perThread * threads;
    if (!stoppedInTime) {
        PrintNote("writer" + suffix +
                  ": StopLogger's wait ran out; timed until the writer thread ended");
    }
    const size_t lines = CountLogLines(logger.LogPath());
    if (lines != submitted) {
        PrintFailure("writer" + suffix + ": " + std::to_string(submitted) + " entries submitted, " +
                     std::to_string(lines) + " lines written");
    }
    return static_cast<double>(submitted) / Stopwatch::Seconds(begin, end);
}

// The writer alone on a filled queue: the entries are queued while LoggerLock is held, as in
// the flood, so the writer waits on the lock with the first of them. Returns the seconds from
// the release until the writer has written the last one and ended. No submitter's calls share
// the Wine server with the writer's meanwhile, as none do in its floor.
double TimeDrain(size_t entries) {
    BenchLogger logger(OutputFile);
    // The first line creates the file, as the floor's first call does.
    LogMessage(kSampleLevel, kSampleContext, kSampleMessage);
    WaitUntilLogHolds(&PrintFailure, logger.LogPath(), 1, kStepLimitMs);
    Stopwatch::Ticks begin = 0;
    {
        CriticalSectionGuard holdWriter(LoggerLock());
        for (size_t i = 0; i < entries; ++i) {
            LogMessage(kSampleLevel, kSampleContext, kSampleMessage);
        }
        begin = Stopwatch::Now();
    }
    const bool stoppedInTime = logger.Stop();
    const Stopwatch::Ticks end = Stopwatch::Now();

    if (!stoppedInTime) {
        PrintNote("writer_drain: StopLogger's wait ran out; timed until the writer thread ended");
    }
    const size_t lines = CountLogLines(logger.LogPath());
    if (lines != entries + 1) {
        PrintFailure("writer_drain: " + std::to_string(entries + 1) + " entries queued, " +
                     std::to_string(lines) + " lines written");
    }
    return Stopwatch::Seconds(begin, end);
}

// One chunk of the floor, on a log as each drain has it: a fresh folder and a file of the same
// name, made by one line written first. A file grown by every earlier chunk, or a clock read
// the writer does not make, would be work that the drain does not do.
double TimeFloor(const std::wstring& line, size_t entries) {
    TempDir folder;
    WriterFloor floor(folder / L"bench.exe.log", line);
    floor.All();
    const Stopwatch::Ticks begin = Stopwatch::Now();
    for (size_t i = 0; i < entries; ++i) {
        floor.All();
    }
    return Stopwatch::Seconds(begin, Stopwatch::Now());
}

struct DrainAndFloor {
    double drainedPerS;
    double floorPerS;
};

// The floor and the drain make the same calls to the Wine server for each entry, so what
// tells them apart is smaller than a spell of the machine's load. They are taken in
// alternating kChunks, and each rate is that of its fastest chunk: the one the load held up
// least. A load spell can then only slow a chunk down, not give either side a chunk the other
// lacks, and the floor stays the lower bound of the drain's time.
DrainAndFloor MeasureDrainAndFloor(size_t entries) {
    constexpr size_t kChunks = 10;
    const size_t perChunk = std::max<size_t>(1, entries / kChunks);
    const std::wstring line = SampleLine();
    double floorSeconds = 0.0;
    double drainSeconds = 0.0;
    for (size_t chunk = 0; chunk < kChunks; ++chunk) {
        const double floor = TimeFloor(line, perChunk);
        const double drain = TimeDrain(perChunk);
        floorSeconds = chunk == 0 ? floor : std::min(floorSeconds, floor);
        drainSeconds = chunk == 0 ? drain : std::min(drainSeconds, drain);
    }
    const auto chunkEntries = static_cast<double>(perChunk);
    return {chunkEntries / drainSeconds, chunkEntries / floorSeconds};
}

// The writer's floor while another thread does the submission floor the same number of
// times: what the two sides of the queue cost together when their system calls share one
// server process, as under Wine.
double MeasureFloorBesideSubmitter(size_t entries) {
    TempDir folder;
    WriterFloor writer(folder / L"floor.log", SampleLine());
    SubmitFloor submitter;
    writer.All();
    submitter.All();
    SpinBarrier start(2, "the submission floor's thread to start");
    JoinedThreads other(&PrintFailure);
    other.Start([&] {
        start.ArriveAndWait();
        for (size_t i = 0; i < entries; ++i) {
            submitter.All();
        }
    });
    start.ArriveAndWait();
    const Stopwatch::Ticks begin = Stopwatch::Now();
    for (size_t i = 0; i < entries; ++i) {
        writer.All();
    }
    other.JoinWithin(kLongRunLimitMs, "the submission floor's thread to end");
    const Stopwatch::Ticks end = Stopwatch::Now();
    return static_cast<double>(entries) / Stopwatch::Seconds(begin, end);
}

}  // namespace

double RunWriterBench(const BenchSettings& settings) {
    // One writer thread does the same calls however many threads submit, so one floor
    // serves both.
    const auto [drained, floor] = MeasureDrainAndFloor(settings.writerEntries);
    double oneThread = 0.0;
    for (const size_t threads : {size_t{1}, size_t{4}}) {
        const std::string suffix = threads == 1 ? "" : "_" + std::to_string(threads) + "t";
        const double written = MeasureWriter(threads, settings.writerEntries, suffix);
        PrintFigure("writer_entries_per_s" + suffix, written, "entries/s");
        PrintFigure("writer_floor_per_s" + suffix, floor, "entries/s");
        PrintRatio("writer_ratio" + suffix, written, floor);
        if (threads == 1) {
            oneThread = written;
            PrintFigure("writer_floor_beside_submit_floor_per_s",
                        MeasureFloorBesideSubmitter(settings.writerEntries), "entries/s");
        }
    }
    PrintFigure("writer_drain_entries_per_s", drained, "entries/s");
    PrintRatio("writer_drain_ratio", drained, floor);
    return oneThread;
}
