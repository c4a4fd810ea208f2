// How a run ends when its console or the system asks it to (Ctrl+C, Ctrl+Break, the console's
// closing, the system's shutdown): the entries already queued reach the log, then the run
// ends with 0xC000013A (STATUS_CONTROL_C_EXIT), as Windows' own handling ends a console
// program; never with 0. A crash under way ends the run as itself instead, and a run whose
// outcome is logged and whose stop has begun keeps its own code.
#pragma once

#include <optional>

#include "winutil/windows_api.h"

// Puts the handler in place for the process. Called by the entry point before the logger
// starts.
void EndRunOnConsoleControl() noexcept;

namespace details {

// The exit code that `event` ends the run with; none for the events left to the next handler
// (the system's), among them a user's logoff, which does not say whose: no reason to end a run
// that another account started.
std::optional<DWORD> ExitCodeForControlEvent(DWORD event) noexcept;

// The handler, which the system runs on a thread of its own: for an event that ends the run,
// stops the logger (waiting at most the stop's bound) and ends the process with the event's
// exit code; FALSE for any other event.
BOOL WINAPI HandleConsoleControl(DWORD event) noexcept;

}  // namespace details
