// How a run ends when a structured exception (an access violation, a stack overflow, a raised
// code) reaches no handler: at once, with the exception's own code, and one line that says so.
#pragma once

#include "winutil/windows_api.h"

// Turns off the system's fault and critical-error boxes (keeping the bits already set) and
// puts the last-chance filter in place, with stack reserved on the calling thread so that
// the filter still runs after a stack overflow. Called first thing on the main thread.
void EndRunOnCrash() noexcept;

namespace details {

// The last-chance filter: writes the line to standard error and lets the process end with
// the exception's code; no debugger or error report starts.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception) noexcept;

// The line for `code`, "Exception 0x%08X: the run ends with this code" and CR LF, written into
// `buffer` without the heap; returns its length in bytes. `buffer` holds kCrashLineSize bytes.
constexpr unsigned kCrashLineSize = 64;
unsigned FormatCrashLine(DWORD code, char (&buffer)[kCrashLineSize]) noexcept;

}  // namespace details
