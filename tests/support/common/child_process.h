// Starting a Windows program from a test and collecting what it did.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/common/wait_limits.h"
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

// Runs `exe` with `args` (each quoted), standard output and error captured, standard input
// empty. Throws std::runtime_error when the program cannot be started.
ChildResult RunChild(const std::wstring& exe, const std::vector<std::wstring>& args,
                     const ChildOptions& options = {});
