// The GoogleTest face of tests/support/common/log_wait.h: the wait with a test's failure as its
// FailureReport, reported at the line of the test that called it.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/common/log_wait.h"
#include "tests/support/gtest/caller_line.h"
#include "tests/support/gtest/failure_report.h"
#include "winutil/windows_api.h"

inline void WaitUntilLogHolds(const std::wstring& path, size_t lines, DWORD limitMs,
                              CallerLine where = {}) {
    WaitUntilLogHolds(TestFailureAt(where), path, lines, limitMs);
}
