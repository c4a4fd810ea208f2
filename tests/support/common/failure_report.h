// How the kit says that something failed, in the program's own form: the benchmark's FAILED
// line, or the running test's failure at the line of the test that called the kit
// (tests/support/gtest/failure_report.h). Every helper of the kit that can find a fault takes
// one.
#pragma once

#include <functional>
#include <string_view>

#include "winutil/windows_api.h"

// Says that something failed. It returns: what follows is the caller's to decide.
using FailureReport = std::function<void(std::string_view what)>;

// Reports `what` and ends the process with exit code 3, for a failure after which the caller
// can neither return nor go on: threads or objects it cannot leave behind still use what the
// test or the part that runs owns.
[[noreturn]] void FailAndEndTheProcess(const FailureReport& report, std::string_view what);

// Reports "timed out after <limitMs> ms waiting for <what>" and ends the process as
// FailAndEndTheProcess does, for a wait whose threads or objects cannot be left behind.
[[noreturn]] void FailHungWait(const FailureReport& report, DWORD limitMs, std::string_view what);
