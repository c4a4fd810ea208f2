// The GoogleTest face of tests/support/common/writer_thread.h: its waits with a test's failure
// as their failure policy, reported at the line of the test that called them.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/common/writer_thread.h"
#include "tests/support/gtest/caller_line.h"
#include "tests/support/gtest/joined_threads.h"
#include "winutil/windows_api.h"

inline void WaitUntilLogHolds(const std::wstring& path, size_t lines, DWORD limitMs,
                              CallerLine where = {}) {
    WaitUntilLogHolds(TestFailureAt(where), path, lines, limitMs);
}

inline bool StopAndAwaitTheWriter(DWORD limitMs, CallerLine where = {}) {
    return StopAndAwaitTheWriter(TestFailureAt(where), limitMs);
}
