#include "app/console_control.h"

#include <new>

#include "app/run_ending.h"
#include "logging/logger_control.h"

std::optional<DWORD> details::ExitCodeForControlEvent(DWORD event) noexcept {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        // Sent to a console program that loads no user32.dll, as one a service or a task runs:
        // its default handling ends the process through the exit, under the main thread.
        case CTRL_SHUTDOWN_EVENT:
            return static_cast<DWORD>(STATUS_CONTROL_C_EXIT);
        default:
            return std::nullopt;
    }
}

BOOL WINAPI details::HandleConsoleControl(DWORD event) noexcept {
    const std::optional<DWORD> exitCode = ExitCodeForControlEvent(event);
    if (!exitCode) {
        return FALSE;
    }
    // A crash under way ends the run as itself, and a run whose outcome is logged and whose
    // stop has begun keeps its own code; either is waited for, within its bound.
    if (!ClaimEnding(EndingKind::Control, *exitCode, kWriterStopWaitMs)) {
        AwaitEndingUnderWay();
    }
    // What was queued before the event reaches the log; the stop keeps its own bound.
    try {
        StopLogger();
    } catch (const std::bad_alloc&) {  // NOLINT(bugprone-empty-catch): the exit code stands
    }
    if (!CommitEnding(EndingKind::Control)) {
        AwaitEndingUnderWay();  // a crash came during the stop
    }
    // Ended here, not through the process's exit: the main thread still runs (inside the
    // library, as a rule) and may hold any lock, and the exit's static destruction would take
    // the Logger apart under it. The writer has left nothing in a buffer: each console line
    // is flushed as it is written.
    ::TerminateProcess(::GetCurrentProcess(), *exitCode);
    return TRUE;
}

void EndRunOnConsoleControl() noexcept {
    ::SetConsoleCtrlHandler(&details::HandleConsoleControl, TRUE);
}
