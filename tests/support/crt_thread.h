// C runtime threads for the tests and the benchmark: started for a piece of work, and joined
// with a limit. Not std::thread: under Wine, a std::thread started after an exception has been
// thrown has been seen not to start within any limit while the machine was loaded.
#pragma once

#include <functional>
#include <vector>

#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

// Starts `work` on a C runtime thread, which owns it, and returns the thread's handle; an
// empty handle when the thread could not be started. An exception that leaves `work` ends the
// process, as it would on a std::thread.
UniqueHandle StartCrtThread(std::function<void()> work);

// Waits until every thread of `threads` has ended, at most `timeoutMs` in all; false when one
// was still running then.
[[nodiscard]] bool JoinThreadsWithin(const std::vector<UniqueHandle>& threads, DWORD timeoutMs);
