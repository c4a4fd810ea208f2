/*
 * Copies the tool, the minimal program and the library into a temporary folder, writes a small
 * dossier there and times both programs on it in turn. TimeRun signals failure with a negative
 * time, which ends the measurement before any figure is printed. Otherwise the two medians and
 * their ratio come out.
 */
#include "bench/run_bench.h"

#include <string>

#include "bench/figures.h"
#include "tests/app/build_tree.h"
#include "tests/support/temp_dir.h"
#include "winutil/unique_handle.h"

namespace {

constexpr char sampleDossier[] =
    "Energy dossier: plant 7\r\n"
    "Period: 2024-01 to 2024-03\r\n"
    "Electricity: 412 MWh\r\n"
    "Gas: 1,204 MWh\r\n"
    "Heat recovered: 96 MWh\r\n";

bool CopyInto(const TempDir& folder, const char* builtPath, const std::wstring& name) {
    return ::CopyFileW(BuildTreePath(builtPath).c_str(), (folder / name).c_str(), FALSE) != FALSE;
}

bool WriteSample(const std::wstring& path) {
    // Share mode 0 shuts other openers out until the handle closes on return, so the dossier is
    // free again before the first program starts.
    UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    // The size leaves out the array's terminating null, which is no part of the text.
    return file && ::WriteFile(file.get(), sampleDossier,
                               static_cast<DWORD>(sizeof sampleDossier - 1), &written, nullptr);
}

// Starts `exe` with the two paths, its standard handles on NUL, and waits for it to end.
// The time from the start to the end in milliseconds, or a negative value when it could not
// be started or did not succeed.
double TimeRun(const std::wstring& exe, const std::wstring& source, const std::wstring& target) {
    // The child gets the NUL handle only if the handle is inheritable, as set here, and
    // CreateProcessW is told to inherit, as its TRUE below does.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueFileHandle null(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                        0, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null.get();
    startup.hStdOutput = null.get();
    startup.hStdError = null.get();
    // The quotes keep a path with spaces together as one argument. The string is not const because
    // CreateProcessW may write into the command line it is given.
    std::wstring commandLine = L"\"" + exe + L"\" \"" + source + L"\" \"" + target + L"\"";
    PROCESS_INFORMATION process{};
    const Stopwatch::Ticks begin = Stopwatch::Now();
    if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &process)) {
        return -1.0;
    }
    // Owning both handles from here on closes them on each return path below.
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    ::WaitForSingleObject(processHandle.get(), INFINITE);
    const Stopwatch::Ticks end = Stopwatch::Now();
    DWORD exitCode = 1;
    // A run that ended with an error may have skipped the conversion, so its time must not pass
    // for a fast one.
    if (!::GetExitCodeProcess(processHandle.get(), &exitCode) || exitCode != 0) {
        return -1.0;
    }
    // Nanoseconds to milliseconds: 25,000,000 ns gives 25.0.
    return Stopwatch::Nanoseconds(begin, end) / 1e6;
}

}  // namespace

void RunProcessBench(const BenchSettings& settings) {
    TempDir folder;
    const std::wstring tool = folder / L"energyconv.exe";
    const std::wstring minimal = folder / L"minimal_run.exe";
    const std::wstring source = folder / L"dossier.txt";
    const std::wstring target = folder / L"dossier.html";
    // The library is copied beside the programs under the name energy.dll, because ConvertPlainly
    // loads it by that name from a search that includes the exe's folder.
    if (!CopyInto(folder, ENERGYCONV_TOOL_EXE, L"energyconv.exe") ||
        !CopyInto(folder, ENERGYCONV_STAND_IN_DLL, L"energy.dll") ||
        !CopyInto(folder, ENERGYCONV_MINIMAL_RUN_EXE, L"minimal_run.exe") || !WriteSample(source)) {
        PrintFailure("whole run: cannot copy the programs and the dossier into a temp folder");
        return;
    }

    // One start of each first: the first start of an exe pays for reading it from disk.
    TimeRun(tool, source, target);
    TimeRun(minimal, source, target);
    // Alternating, so that a slow spell of the machine falls on both alike.
    Samples toolRuns;
    Samples minimalRuns;
    for (size_t run = 0; run < settings.processRuns; ++run) {
        const double toolMs = TimeRun(tool, source, target);
        const double minimalMs = TimeRun(minimal, source, target);
        // One failed run drops the samples gathered so far, so both medians rest on the same
        // number of runs.
        if (toolMs < 0.0 || minimalMs < 0.0) {
            PrintFailure("whole run: a conversion did not start or did not succeed");
            return;
        }
        // Samples stores plain numbers, so milliseconds put in come back as milliseconds from
        // Median.
        toolRuns.Add(toolMs);
        minimalRuns.Add(minimalMs);
    }
    PrintFigure("tool_run_ms_median", toolRuns.Median(), "ms");
    PrintFigure("minimal_run_ms_median", minimalRuns.Median(), "ms");
    PrintRatio("tool_run_ratio", toolRuns.Median(), minimalRuns.Median());
}
