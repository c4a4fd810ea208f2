#include "bench/spdlog_bench.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "bench/figures.h"
#include "bench/sample_entry.h"
#include "bench/samples.h"
#include "bench/spin_barrier.h"
#include "bench/stopwatch.h"
#include "bench/timed_rounds.h"
#include "tests/support/common/temp_dir.h"
#include "winutil/text_encoding.h"
#include "winutil/windows_api.h"

namespace {

constexpr size_t kWarmUpEntries = 10;
// spdlog's own default queue size; a full queue makes submitters wait (its block policy).
constexpr size_t kAsyncQueueSize = 8192;

// Close to our line: time with UTC offset, level, thread id, context, message.
constexpr char kLinePattern[] = "%Y-%m-%d %H:%M:%S.%e %z,%-5l,%t,%n,%v";

// Counts flushes. Placed behind the file sink, it is flushed right after the file, so the
// count tells how many entries are on their way to the disk.
class FlushCounter final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
  public:
    size_t Flushed() const noexcept { return flushed_.load(std::memory_order_acquire); }

  protected:
    void sink_it_(const spdlog::details::log_msg&) override {}
    void flush_() override { flushed_.fetch_add(1, std::memory_order_release); }

  private:
    std::atomic<size_t> flushed_{0};
};

// spdlog opens its file through the C runtime's narrow functions, which read the ANSI code page.
std::string NarrowPath(const std::wstring& path) {
    std::string narrow;
    WideToMultiByte(path, CP_ACP, /*strict=*/false, narrow);
    return narrow;
}

void LogSample(spdlog::logger& logger) {
    logger.log(spdlog::level::info,
               spdlog::string_view_t(kSampleMessageNarrow.data(), kSampleMessageNarrow.size()));
}

struct AsyncLogger {
    explicit AsyncLogger(const std::string& path)
        : pool(std::make_shared<spdlog::details::thread_pool>(kAsyncQueueSize, 1)),
          counter(std::make_shared<FlushCounter>()) {
        std::vector<spdlog::sink_ptr> sinks{
            std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true), counter};
        logger = std::make_shared<spdlog::async_logger>(std::string(kSampleContextNarrow),
                                                        sinks.begin(), sinks.end(), pool,
                                                        spdlog::async_overflow_policy::block);
        logger->set_pattern(kLinePattern);
        logger->flush_on(spdlog::level::trace);
    }
    // Like StopLogger: the pool's thread writes everything queued before it ends.
    void Stop() {
        logger.reset();
        pool.reset();
    }

    std::shared_ptr<spdlog::details::thread_pool> pool;
    std::shared_ptr<FlushCounter> counter;
    std::shared_ptr<spdlog::async_logger> logger;
};

// Submission with an idle worker at the start of every round, as ours is measured.
double MeasureAsyncSubmit(const std::string& path, size_t rounds) {
    AsyncLogger async(path);
    size_t submitted = 0;
    // With the same pause between rounds as ours.
    const auto waitForWorker = [&] {
        SpinUntil([&] { return async.counter->Flushed() >= submitted; },
                  "spdlog's worker to flush the entries submitted so far");
        PauseBetweenRounds();
    };
    for (size_t i = 0; i < kWarmUpEntries; ++i) {
        LogSample(*async.logger);
        ++submitted;
        waitForWorker();
    }
    const Samples samples = TimeRounds(
        1, rounds, [&] { LogSample(*async.logger); },
        [&] {
            ++submitted;
            waitForWorker();
        });
    async.Stop();
    return samples.Median();
}

double MeasureAsyncThroughput(const std::string& path, size_t entries) {
    AsyncLogger async(path);
    const Stopwatch::Ticks begin = Stopwatch::Now();
    for (size_t i = 0; i < entries; ++i) {
        LogSample(*async.logger);
    }
    async.Stop();
    const Stopwatch::Ticks end = Stopwatch::Now();
    return static_cast<double>(entries) / Stopwatch::Seconds(begin, end);
}

double MeasureSyncThroughput(const std::string& path, size_t entries) {
    spdlog::logger logger(std::string(kSampleContextNarrow),
                          std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true));
    logger.set_pattern(kLinePattern);
    logger.flush_on(spdlog::level::trace);
    const Stopwatch::Ticks begin = Stopwatch::Now();
    for (size_t i = 0; i < entries; ++i) {
        LogSample(logger);
    }
    const Stopwatch::Ticks end = Stopwatch::Now();
    return static_cast<double>(entries) / Stopwatch::Seconds(begin, end);
}

}  // namespace

void RunSpdlogBench(const BenchSettings& settings, const OurFigures& ours) {
    TempDir folder;
    const double submit =
        MeasureAsyncSubmit(NarrowPath(folder / L"async-submit.log"), settings.submitRounds);
    const double asyncRate =
        MeasureAsyncThroughput(NarrowPath(folder / L"async.log"), settings.writerEntries);
    const double syncRate =
        MeasureSyncThroughput(NarrowPath(folder / L"sync.log"), settings.writerEntries);

    PrintFigure("spdlog_async_submit_ns_median", submit, "ns");
    PrintRatio("spdlog_async_submit_ns_median_ratio", submit, ours.submitNsMedian);
    PrintFigure("spdlog_async_entries_per_s", asyncRate, "entries/s");
    PrintRatio("spdlog_async_entries_per_s_ratio", asyncRate, ours.entriesPerS);
    PrintFigure("spdlog_sync_entries_per_s", syncRate, "entries/s");
    PrintRatio("spdlog_sync_entries_per_s_ratio", syncRate, ours.entriesPerS);
}
