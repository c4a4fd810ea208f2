// The crash line's way to standard error with a bound: a thread made before any crash writes
// it while the crashed thread waits a bounded time, so that a standard error that does not
// take the line (a full pipe nobody reads) cannot keep the run from ending.
#pragma once

#include "winutil/windows_api.h"

// Makes the writing thread and its two events, once per process; later calls do nothing.
// Called at start, while the process is sound.
void PrepareCrashLineWriter() noexcept;

// The most bytes a crash line has.
inline constexpr unsigned kCrashLineCapacity = 64;

// Writes `length` bytes of `line` (at most kCrashLineCapacity) to `target` and returns once
// they are written or `boundMs` has passed, whichever comes first. Takes neither the heap nor
// a lock. While an earlier line is still on its way (its write has not returned), it writes
// nothing; without a prepared writer it writes on the calling thread, unbounded.
void WriteCrashLine(HANDLE target, const char* line, unsigned length, DWORD boundMs) noexcept;
