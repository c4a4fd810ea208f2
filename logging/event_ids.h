// The ids of the writer's event-log records, one for each event type. The tool's message table
// (app/event_messages.mc) gives each id its text, and the tool's build fails when the two
// disagree.
#pragma once

#include "winutil/windows_api.h"

inline constexpr DWORD kErrorEventId = 101;        // Error, Critical, None and higher levels
inline constexpr DWORD kWarningEventId = 102;      // Warning
inline constexpr DWORD kInformationEventId = 103;  // Info
