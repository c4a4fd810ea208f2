// How a run ends when a structured exception (an access violation, a stack overflow, a raised
// code) reaches no handler: at once, with the exception's own code, and one line that says so.
#pragma once

#include "app/crash_line_writer.h"
#include "winutil/windows_api.h"

// Turns off the system's fault and critical-error boxes (keeping the bits already set), makes
// the thread that writes the crash line, and puts the last-chance filter in place, with stack
// reserved on the calling thread so that the filter still runs after a stack overflow. Called
// first thing on the main thread.
void EndRunOnCrash() noexcept;

namespace details {

// Stack kept in reserve on the thread that calls EndRunOnCrash.
constexpr ULONG kCrashStackReserve = 64 * 1024;

// How long the filter waits for standard error to take its line before it ends the run
// without it.
constexpr DWORD kCrashLineWaitMs = 1000;

// How long a C++ runtime's own ending may take once the filter has handed it on (its
// terminate's message may block on a standard error nobody reads, holding the stream lock
// that its exit needs too), and the code the run then ends with: the one both runtimes'
// abort() ends it with.
constexpr DWORD kHandOffWaitMs = 3000;
constexpr DWORD kCppRuntimeExitCode = 3;

// The last-chance filter: writes the line to standard error (waiting at most
// kCrashLineWaitMs) and ends the process with the exception's code; no debugger or error
// report starts. The C++ runtimes' own exception codes go first to the filter that
// EndRunOnCrash replaced, so that their terminate runs, bounded by kHandOffWaitMs; one that
// filter does not handle (EXCEPTION_CONTINUE_SEARCH, or no filter) ends the run as any other
// crash. The first crash decides how the run ends: any ending that comes while it is under
// way (another crash, the entry point's, a console control event) waits for it.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception) noexcept;

// How the filter ends the run for `exception`: the code its line names and the exit code.
// A code of 0 (or no exception record) would read as success, so that run ends with 1627.
struct CrashEnding {
    DWORD code;
    DWORD exitCode;
};
CrashEnding EndingFor(const EXCEPTION_POINTERS* exception) noexcept;

// True for the codes a C++ runtime raises to throw: GCC's unwinder (its whole family, as its
// own runtime filter takes them) and Visual C++'s.
bool IsCppRuntimeCode(DWORD code) noexcept;

// The line for `ending`, "Exception 0x%08X: the run ends with this code" and CR LF, or, when
// the exit code is not the exception's, "... ends with code %u"; written into `buffer` without
// the heap. Returns its length in bytes.
unsigned FormatCrashLine(CrashEnding ending, char (&buffer)[kCrashLineCapacity]) noexcept;

}  // namespace details
