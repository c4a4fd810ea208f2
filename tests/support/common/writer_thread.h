// The single Logger's writer thread seen from a test or the benchmark: a wait on its end
// beyond the bounded wait of StopLogger, and on what it has written.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/common/joined_threads.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

// A handle of the writer thread of the caller's own, which may wait on it (SYNCHRONIZE); null
// while no writer runs or when the handle cannot be duplicated.
UniqueHandle DuplicateWriterThread();

// Waits until the log at `path`, one that does not rotate, holds `lines` lines or more, so
// that a check of everything a test submitted does not rest on the writer being done within
// StopLogger's bounded wait. Fails as FailHungWait does, naming both counts, when it does not
// within `limitMs`.
void WaitUntilLogHolds(FailureReport report, const std::wstring& path, size_t lines, DWORD limitMs);

// StopLogger, and then, should its bounded wait have run out, the wait for the writer to
// reach the stop request: what was queued before is written when it returns. Fails as
// FailHungWait does when the writer has not ended within `limitMs`. Returns whether StopLogger
// itself saw the writer end.
bool StopLoggerAndWaitForWriter(FailureReport report, DWORD limitMs);
