// Submitting log entries: all that code outside the logger needs to see of it.
#pragma once

#include <string_view>

#include "logging/log_level.h"

// Queues one entry for the writer thread when the logger runs and `level` is not below its
// MinimumLevel; otherwise does nothing. Safe from any thread at any time. Only memory
// exhaustion escapes (std::bad_alloc), with nothing queued.
void LogMessage(LogLevel level, std::wstring_view context, std::wstring_view message);
