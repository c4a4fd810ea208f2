// Tests that need a process of their own (its console, its exit, several at once) run a test
// of this binary as a child. The child's test reads its argument from an environment variable
// and skips itself when started without it, as in a normal run of the suite.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/child_process.h"

inline constexpr wchar_t kStressChildVariable[] = L"ENERGYCONV_STRESS_CHILD";

// The argument this process got as a child; null in a normal run.
inline const wchar_t* StressChildArgument() {
    return _wgetenv(kStressChildVariable);
}

inline ChildResult RunStressChild(const std::wstring& testName, const std::wstring& argument,
                                  DWORD timeoutMs = 120000) {
    ChildOptions options;
    options.environment = {{kStressChildVariable, argument}};
    options.timeoutMs = timeoutMs;
    return RunChild(CurrentExecutablePath(), {L"--gtest_filter=" + testName}, options);
}
