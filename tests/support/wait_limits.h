// The limits of every wait in the tests and the benchmark. Each lies far beyond what its wait
// takes even on a loaded machine, so that only a hang reaches it, and the wait then fails
// naming what it waited for. When unsure, take kWorkLimitMs: a limit too long only makes a
// hang slower to report, one too short fails a sound test on a loaded machine.
#pragma once

#include "winutil/windows_api.h"

// A wait meant to run out: the one to take when a test must see nothing happen (a call that
// should go on waiting, an object that should stay unsignalled). Not a limit: what it watches
// for would happen well within it on an idle machine if the code were wrong, and a loaded
// machine only makes the test miss a fault now and then, never fail a sound change.
inline constexpr DWORD kQuietWaitMs = 300;

// One step that takes milliseconds: a thread to start, to meet the others, to take a lock or
// to end; a call to return; an object to be signalled.
inline constexpr DWORD kStepLimitMs = 20'000;

// Work of many steps: threads that submit thousands of entries, a child process's whole run,
// the writer catching up with what was queued; and every step of the benchmark, whose own
// threads load each core.
inline constexpr DWORD kWorkLimitMs = 120'000;

// The stress tests' bursts of dozens of processes or threads, while the other tests load the
// machine as well. Below ctest's 240 s, so that the wait, not ctest, names the hang.
inline constexpr DWORD kBurstLimitMs = 180'000;

// A million entries or more: the stress test's largest count on Windows, and the parts of the
// benchmark with its full counts.
inline constexpr DWORD kLongRunLimitMs = 30 * 60 * 1000;
