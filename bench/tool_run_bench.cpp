#include "bench/tool_run_bench.h"

#include <stdexcept>
#include <string>

#include "bench/figures.h"
#include "bench/samples.h"
#include "tests/support/common/build_tree.h"
#include "tests/support/common/child_process.h"
#include "tests/support/common/temp_dir.h"
#include "winutil/unique_handle.h"

namespace {

constexpr char kSampleDossier[] =
    "Energy dossier: plant 7\r\n"
    "Period: 2024-01 to 2024-03\r\n"
    "Electricity: 412 MWh\r\n"
    "Gas: 1,204 MWh\r\n"
    "Heat recovered: 96 MWh\r\n";

bool CopyInto(const TempDir& folder, const char* builtPath, const std::wstring& name) {
    return ::CopyFileW(BuildTreePath(builtPath).c_str(), (folder / name).c_str(), FALSE) != FALSE;
}

bool WriteSample(const std::wstring& path) {
    UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && ::WriteFile(file.get(), kSampleDossier,
                               static_cast<DWORD>(sizeof kSampleDossier - 1), &written, nullptr);
}

// Runs `exe` with the two paths, its standard handles on NUL. The time from the start to the
// end in milliseconds, or a negative value when it could not be started or did not succeed.
double TimeRun(const std::wstring& exe, const std::wstring& source, const std::wstring& target) {
    ChildOptions options;
    options.discardOutput = true;
    try {
        const ChildResult run = RunChild(exe, {source, target}, options);
        return run.exitCode == 0 && !run.timedOut ? run.elapsedMs : -1.0;
    } catch (const std::runtime_error&) {
        return -1.0;
    }
}

}  // namespace

void RunToolRunBench(const BenchSettings& settings) {
    TempDir folder;
    const std::wstring source = folder / L"dossier.txt";
    const std::wstring target = folder / L"dossier.html";
    // The tool first, then the program without the tool's work and its floor with it.
    struct Program {
        const char* built;
        std::wstring name;
        const char* figure;
        Samples runs;
    };
    Program programs[] = {
        {ENERGYCONV_TOOL_EXE, L"energyconv.exe", "tool_run_ms_median", {}},
        {ENERGYCONV_MINIMAL_RUN_EXE, L"minimal_run.exe", "minimal_run_ms_median", {}},
        {ENERGYCONV_TOOL_FLOOR_EXE, L"tool_floor.exe", "tool_floor_ms_median", {}}};
    bool copied = CopyInto(folder, ENERGYCONV_STAND_IN_DLL, L"energy.dll") && WriteSample(source);
    for (const Program& program : programs) {
        copied = copied && CopyInto(folder, program.built, program.name);
    }
    if (!copied) {
        PrintFailure("whole run: cannot copy the programs and the dossier into a temp folder");
        return;
    }

    // One start of each first: the first start of an exe pays for reading it from disk, and
    // the first line of a log file for its creation.
    for (const Program& program : programs) {
        TimeRun(folder / program.name, source, target);
    }
    // Alternating, so that a slow spell of the machine falls on all alike.
    for (size_t run = 0; run < settings.processRuns; ++run) {
        for (Program& program : programs) {
            const double ms = TimeRun(folder / program.name, source, target);
            if (ms < 0.0) {
                PrintFailure("whole run: a conversion did not start or did not succeed");
                return;
            }
            program.runs.Add(ms);
        }
    }
    const double tool = programs[0].runs.Median();
    for (const Program& program : programs) {
        PrintFigure(program.figure, program.runs.Median(), "ms");
    }
    PrintRatio("tool_run_ratio", tool, programs[1].runs.Median());
    PrintRatio("tool_floor_ratio", tool, programs[2].runs.Median());
}
