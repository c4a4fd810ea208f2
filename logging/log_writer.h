// The writer thread: takes entries from the queue, reads each one's settings under LoggerLock,
// and writes it to the log file without the lock, to the event log under it, and to the
// console without it.
#pragma once

#include <string>

#include "logging/log_entry.h"
#include "winutil/windows_api.h"

// The thread start routine; `arg` is the Logger. A null argument throws the wide text
// L"StartLoggerThreadProc: arg0==NULL".
unsigned __stdcall StartLoggerThreadProc(void* arg);

// The event step's pieces and its system call, for tests and the benchmark.
namespace details {

// Event-log type and id for a level; false for levels that are never reported (below Info).
bool GetEventTypeAndId(LogLevel level, WORD& type, DWORD& id) noexcept;

// The insertion string of an event: every "%1" becomes "%_1".
std::wstring EscapeEventLogText(std::wstring text);

// The event report call, ReportEventW unless a test put its own in place; null puts
// ReportEventW back.
using ReportEventFunction = BOOL(WINAPI*)(HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD, LPCWSTR*,
                                          LPVOID);
void SetReportEventFunction(ReportEventFunction function) noexcept;

}  // namespace details
