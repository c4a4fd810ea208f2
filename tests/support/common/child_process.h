// Starting a Windows program from a test and collecting what it did.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/common/wait_limits.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

struct ChildResult {
    DWORD exitCode = 0;  // the full 32-bit exit code
    std::string stdOut;  // raw bytes
    std::string stdErr;  // raw bytes
    bool timedOut = false;
    // From the start of the process until it had ended, in milliseconds.
    double elapsedMs = 0;
};

struct ChildOptions {
    std::wstring workingDirectory;  // empty: the test's own
    // Variables set (or, with an empty optional, removed) on top of the test's environment.
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> environment;
    DWORD timeoutMs = kWorkLimitMs;
    // Standard output and error go to NUL and are not collected, so that a timed run spends
    // nothing on files of its own.
    bool discardOutput = false;
};

// Quotes one argument the way the C runtime's command-line parser reads it back.
std::wstring QuoteArgument(const std::wstring& argument);

// The standard handles a child starts with, each inheritable; one left null is NUL.
struct StandardHandles {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE error = nullptr;
};

// A child that was started: its process, and when the start that made it began.
struct StartedChild {
    UniqueHandle process;
    std::chrono::steady_clock::time_point startedAt{};
};

// Starts `exe` with `args` (each quoted) and `handles` as its standard handles, in
// options.workingDirectory and with options.environment; waiting for it, and its output, are
// the caller's. Returns 0, or the error of CreateProcessW. This process starts one child at a
// time, and a start that Wine failed before the program ran (ERROR_INTERNAL_ERROR) is tried
// again, four starts in all; no other failure is.
DWORD StartChild(const std::wstring& exe, const std::vector<std::wstring>& args,
                 const StandardHandles& handles, const ChildOptions& options, StartedChild& child);

// Runs `exe` with `args` (each quoted) through StartChild, standard output and error captured,
// standard input empty; a child still running after options.timeoutMs is ended and timed out.
// Throws std::runtime_error when the program cannot be started.
ChildResult RunChild(const std::wstring& exe, const std::vector<std::wstring>& args,
                     const ChildOptions& options = {});

namespace details {

using CreateProcessFunction = decltype(&::CreateProcessW);

// Puts `function` in the place of CreateProcessW for StartChild; null puts the system's back.
void SetCreateProcessFunction(CreateProcessFunction function) noexcept;

}  // namespace details
