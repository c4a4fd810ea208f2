// Every wait of the tests and the benchmark by what it waits for. The limits (kStepLimitMs and
// the longer ones) each lie far beyond what their wait takes even on a loaded machine, so
// that only a hang reaches one, and the wait then fails naming what it waited for. When
// unsure, take kWorkLimitMs: a limit too long only makes a hang slower to report, one too
// short fails a sound test on a loaded machine. The three before them are no limits: they
// are meant to run out.
#pragma once

#include "winutil/windows_api.h"

// A wait meant to run out: the one to take when a test must see nothing happen (a call that
// should go on waiting, an object that should stay unsignalled). Not a limit: what it watches
// for would happen well within it on an idle machine if the code were wrong, and a loaded
// machine only makes the test miss a fault now and then, never fail a sound change.
inline constexpr DWORD kQuietWaitMs = 300;

// A pause that gives another thread time to get somewhere first (to reach a wait, to read a
// setting) where no object can tell that it got there. Like kQuietWaitMs, nothing may rest on
// it being long enough: a loaded machine only makes the test miss a fault now and then.
inline constexpr DWORD kOtherThreadTimeMs = 200;

// How often the kit looks again at a state that no object signals (WaitUntil).
inline constexpr DWORD kPollIntervalMs = 5;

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
