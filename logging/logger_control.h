// Bringing the logger into and out of service.
#pragma once

#include <string>

#include "winutil/crt_thread.h"
#include "winutil/windows_api.h"

// Sets LogFilePath from the executable's path unless it is set already.
void EnsureLogFilePath();

// Registers the event source and starts the writer thread; 0 also when already running.
DWORD StartLogger();

// How long StopLogger lets the writer finish what is queued before it goes on without it.
inline constexpr DWORD kWriterStopWaitMs = 15000;

// Queues the stop request behind every earlier entry, waits at most kWriterStopWaitMs for the
// writer and releases the thread handle and the event source. Safe beside another thread's
// stop: a stop that overlaps one still waiting queues no second request, waits as well, and
// the last of them to end its wait releases the handles.
void StopLogger();

// The derivations and the system calls of a start, for tests.
namespace details {

// The log file for an executable path: the path plus ".log", or "Emergency.log" without one.
std::wstring DeriveLogFilePath(const std::wstring& modulePath);

// The event source for an executable path: its file name without extension, or
// "DefaultEventSource" without a path.
std::wstring DeriveEventSourceName(const std::wstring& modulePath);

// The event-source registration, RegisterEventSourceW unless a test put its own in place;
// null puts RegisterEventSourceW back.
using RegisterEventSourceFunction = HANDLE(WINAPI*)(LPCWSTR, LPCWSTR);
void SetRegisterEventSourceFunction(RegisterEventSourceFunction function) noexcept;

// The writer thread's creation, _beginthreadex unless a test put its own in place; null puts
// _beginthreadex back. A failure returns 0 and leaves the reason in errno.
using ::BeginThreadFunction;
void SetBeginThreadFunction(BeginThreadFunction function) noexcept;

}  // namespace details
