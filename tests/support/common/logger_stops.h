// The two ways for a test or the benchmark to stop the single Logger: within StopLogger's
// bounded wait, or waiting for the writer beyond it. Its GoogleTest face is
// tests/support/gtest/logger_stops.h.
#pragma once

#include "tests/support/common/failure_report.h"
#include "winutil/windows_api.h"

// StopLogger alone: a writer thread that outlives its bounded wait is left running, so that a
// test sees the stop keep its bound. Returns whether StopLogger itself saw the writer end.
bool StopWithinItsBound();

// StopLogger, and then, should its bounded wait have run out, the wait for the writer to
// reach the stop request: what was queued before is written when it returns, so a figure or a
// check taken then counts all of it. Fails as FailHungWait does when the writer has not ended
// within `limitMs`. Returns whether StopLogger itself saw the writer end.
bool StopAndAwaitTheWriter(const FailureReport& report, DWORD limitMs);
