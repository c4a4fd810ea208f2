// The GoogleTest face of tests/support/common/logger_stops.h: the stop that waits for the
// writer, with a test's failure as its FailureReport, reported at the line of the test that
// called it.
#pragma once

#include "tests/support/common/logger_stops.h"
#include "tests/support/gtest/caller_line.h"
#include "tests/support/gtest/failure_report.h"
#include "winutil/windows_api.h"

inline bool StopAndAwaitTheWriter(DWORD limitMs, CallerLine where = {}) {
    return StopAndAwaitTheWriter(TestFailureAt(where), limitMs);
}
