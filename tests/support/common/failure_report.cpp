/*
 * Tells a failure through the caller's report, then ends the process at once.
 */
#include "tests/support/common/failure_report.h"

#include <cstdio>
#include <cstdlib>
#include <string>

void FailAndEndTheProcess(const FailureReport& report, std::string_view what) {
    report(what);
    // TerminateProcess does not flush the C runtime's buffers, so a report still held in them
    // would be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), 3);
    std::abort();  // not reached
}

void FailHungWait(const FailureReport& report, DWORD limitMs, std::string_view what) {
    FailAndEndTheProcess(report, "timed out after " + std::to_string(limitMs) + " ms waiting for " +
                                     std::string(what));
}
