// A wait on what the writer has written to a log, for a test or the benchmark. Its GoogleTest
// face is tests/support/gtest/log_wait.h.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/common/failure_report.h"
#include "winutil/windows_api.h"

// Waits until the log at `path`, one that does not rotate, holds `lines` lines or more, so
// that a check of everything a test submitted does not rest on the writer being done within
// StopLogger's bounded wait. Fails as FailHungWait does, naming both counts, when it does not
// within `limitMs`.
void WaitUntilLogHolds(const FailureReport& report, const std::wstring& path, size_t lines,
                       DWORD limitMs);
