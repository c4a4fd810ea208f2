// Ending the benchmark when it cannot go on: a wait that ran out, or a thread that could not
// be started. Its threads still use the objects of the part that was running, so the run can
// neither return from that part nor wait on.
#pragma once

#include <string_view>

#include "winutil/windows_api.h"

// The longest the benchmark waits for one step: threads meeting at a barrier, the writer
// catching up with a round, a thread ending after its last call. Each takes milliseconds, and
// seconds at most under load.
inline constexpr DWORD kStepWaitLimitMs = 120000;
// The longest it waits for threads that do the whole work of a part, such as the submitters
// of the soak or of a writer run: minutes with the full counts under load.
inline constexpr DWORD kPartWaitLimitMs = 30 * 60 * 1000;

// Prints a FAILED line with `what` and ends the process with exit code 3.
[[noreturn]] void FailRun(std::string_view what) noexcept;

// FailRun with "timed out after <limitMs> ms waiting for <what>".
[[noreturn]] void FailTimedOutWait(DWORD limitMs, std::string_view what) noexcept;
