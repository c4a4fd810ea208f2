// The single Logger's writer thread seen from a test or the benchmark: the two ways to stop
// the Logger (within StopLogger's bounded wait, or waiting for the writer beyond it), and a
// wait on what the writer has written. Its GoogleTest face is
// tests/support/gtest/writer_thread.h.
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
void WaitUntilLogHolds(const FailureReport& report, const std::wstring& path, size_t lines,
                       DWORD limitMs);

// StopLogger alone: a writer thread that outlives its bounded wait is left running, so that a
// test sees the stop keep its bound. Returns whether StopLogger itself saw the writer end.
bool StopWithinItsBound();

// StopLogger, and then, should its bounded wait have run out, the wait for the writer to
// reach the stop request: what was queued before is written when it returns, so a figure or a
// check taken then counts all of it. Fails as FailHungWait does when the writer has not ended
// within `limitMs`. Returns whether StopLogger itself saw the writer end.
bool StopAndAwaitTheWriter(const FailureReport& report, DWORD limitMs);
