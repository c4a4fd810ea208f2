// One run of the tool: prepares the runtime and the logger, checks the arguments, drives the
// conversion and turns its outcome into a log entry and an exit code.
#pragma once

#include <functional>
#include <string>

#include "app/energy_library.h"
#include "winutil/windows_api.h"

// What a run does outside its own logic. The tool uses RealDriverSteps; tests replace steps
// to reach every outcome and every exception handler.
struct DriverSteps {
    std::function<DWORD()> startLogger;
    std::function<void()> stopLogger;
    // Called once the outcome is logged, just before the stop, with the run's exit code: from
    // then on a console control event leaves the run that code. None: nothing to do.
    std::function<void(DWORD exitCode)> endingBegins;
    // 0, or the error code read right after the failed load.
    std::function<DWORD()> loadLibrary;
    // False when the loaded library lacks the conversion function.
    std::function<bool()> findFunction;
    // The conversion function's result for the two texts.
    std::function<DWORD(const std::wstring& source, const std::wstring& target)> convert;
    // The text that follows the prefix of a failure message.
    std::function<std::wstring(DWORD code)> errorText;
};

// The logger's start and stop, the claim of the run's own ending (app/run_ending.h),
// GetErrorMessage, and `library` for the conversion.
DriverSteps RealDriverSteps(EnergyLibrary& library);

// The whole run, from installing the invalid-parameter handler to stopping the logger, which
// happens exactly once on every way out, also after a handled exception. Returns the exit
// code: 0, 87 (ERROR_INVALID_PARAMETER) for wrong arguments, the load error, 127
// (ERROR_PROC_NOT_FOUND) for a missing function, the function's result. After an exception of
// any type: the load error or the function's result when the run got that far, 0 when the
// function had returned 0, otherwise 1627 (ERROR_FUNCTION_FAILED). No exception leaves, not
// even one raised while its handler logs.
int RunConverter(int argc, const wchar_t* const* argv, const DriverSteps& steps);
