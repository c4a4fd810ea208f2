// The GoogleTest face of tests/support/common/failure_report.h: the running test's failure as
// the kit's FailureReport, reported at the line of the test that called the kit (the default
// `where`), so that a fault reads as the test's own place, not the kit's.
#pragma once

#include <string_view>

#include "tests/support/common/failure_report.h"
#include "tests/support/gtest/caller_line.h"
#include "winutil/windows_api.h"

// The running test's failure, reported at `where` with `what` as its message; it returns.
FailureReport TestFailureAt(CallerLine where);

[[noreturn]] inline void FailHungWait(DWORD limitMs, std::string_view what, CallerLine where = {}) {
    FailHungWait(TestFailureAt(where), limitMs, what);
}
