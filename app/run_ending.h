// Who ends the run, when several would at once: a crash (the last-chance filter), the entry
// point once the run's outcome is logged, a console control event. Each claims the ending
// before it ends the process; the first claim decides the exit code, except that a crash
// takes over any ending that is not yet being carried out, so that a crash is never reported
// as anything else. An ending that finds another one under way waits for it, at most as long
// as that one said it may take, and then ends the run with its code. Nothing here takes the
// heap or a lock: a crashed thread uses it.
#pragma once

#include "winutil/windows_api.h"

enum class EndingKind : unsigned {
    None = 0,
    // The run's outcome is logged and its stop has begun: it ends with its own code.
    RunsOwn = 1,
    // A console control event: the entries queued reach the log, then the run ends.
    Control = 2,
    // A crash: its line, then the end; or the hand-off to a C++ runtime's own ending.
    Crash = 3,
    // A non-crash ending carried out now: only the system's end of the process follows.
    Final = 4,
};

// Claims the run's ending for `kind` with `exitCode`, which takes at most `boundMs` from now.
// True: the caller ends the run. False: another ending decides, and the caller must call
// AwaitEndingUnderWay. A crash claims any ending but another crash's, and a Final one other
// than its own thread's; every other kind claims only a run whose ending is undecided.
[[nodiscard]] bool ClaimEnding(EndingKind kind, DWORD exitCode, DWORD boundMs) noexcept;

// For the holder of a RunsOwn or Control claim, as it ends the process: true when the claim is
// still its own (it is now Final); false when a crash has taken it over meanwhile.
[[nodiscard]] bool CommitEnding(EndingKind kind) noexcept;

// For the holder of a Crash claim: the code it ends with and its bound change (a C++ runtime
// declined the hand-off, so the crash ends as any other).
void ChangeCrashEnding(DWORD exitCode, DWORD boundMs) noexcept;

// Waits for the ending under way (and for any that takes it over meanwhile), at most as long
// as its bound plus a margin, then ends the process with its code.
[[noreturn]] void AwaitEndingUnderWay() noexcept;

// Makes the thread that bounds a hand-off (ArmEndingBound), once per process. Called at
// start, while the process is sound.
void PrepareEndingBound() noexcept;

// Has that thread wait for the ending under way as AwaitEndingUnderWay does: for a crash that
// hands its ending to code that may never finish it and does not come back here.
void ArmEndingBound() noexcept;

// The entry point's way out with the run's own code, in place of returning from wmain: the C
// runtime's exit work (atexit, static destruction, flushed streams), then the process's
// exit; but when a crash or a console control event decides the ending, that one.
[[noreturn]] void EndRunWith(DWORD exitCode) noexcept;

namespace details {

// What AwaitEndingUnderWay waits beyond the holder's bound: for the holder to reach its end.
constexpr DWORD kEndingMarginMs = 2000;

// The kind of ending claimed so far and its exit code, for tests.
struct HeldEnding {
    EndingKind kind;
    DWORD exitCode;
};
HeldEnding CurrentEnding() noexcept;

}  // namespace details
