// energyconv-bench: prints the logger's and the tool's performance figures, one per line as
// "name: value unit". No argument: the default counts; --full: 100,000 written and 1,000,000
// queued entries (docs/performance.md).
#include <cstdio>
#include <cwchar>

#include "bench/bench_settings.h"
#include "bench/flood_bench.h"
#include "bench/soak_bench.h"
#include "bench/stopwatch.h"
#include "bench/submit_bench.h"
#include "bench/tool_run_bench.h"
#include "bench/writer_bench.h"
#if ENERGYCONV_BENCH_SPDLOG
#include "bench/spdlog_bench.h"
#endif

int wmain(int argc, wchar_t** argv) {
    BenchSettings settings = QuickSettings();
    if (argc == 2 && std::wcscmp(argv[1], L"--full") == 0) {
        settings = FullSettings();
    } else if (argc != 1) {
        std::fwprintf(stderr, L"usage: energyconv-bench [--full]\n");
        return 87;
    }
    Stopwatch::Calibrate();

    const double submitNs = RunSubmitBench(settings);
    const double entriesPerS = RunWriterBench(settings);
    RunFloodBench(settings);
    RunToolRunBench(settings);
#if ENERGYCONV_BENCH_SPDLOG
    RunSpdlogBench(settings, {submitNs, entriesPerS});
#else
    (void)submitNs;
    (void)entriesPerS;
#endif
    // Last, as the longest part by far.
    RunSoakBench(settings);
    return 0;
}
