/*
 * Failures are printed first, then TerminateProcess ends the process without running destructors
 * that other threads' objects depend on.
 */
#include "bench/run_failure.h"

#include <cstdio>
#include <cstdlib>

#include "bench/figures.h"

void FailRun(std::string_view what) noexcept {
    PrintFailure(what);
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), 3);
    std::abort();  // not reached
}

void FailTimedOutWait(DWORD limitMs, std::string_view what) noexcept {
    char text[256];
    // The explicit length is needed because a string_view may lack a terminating null.
    std::snprintf(text, sizeof text, "timed out after %lu ms waiting for %.*s", limitMs,
                  static_cast<int>(what.size()), what.data());
    FailRun(text);
}
