#include "logging/log_writer.h"

#include <process.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>

#include <boost/algorithm/string/replace.hpp>

#include "logging/event_ids.h"
#include "logging/log_file.h"
#include "logging/log_line.h"
#include "logging/logger.h"
#include "winutil/unique_handle.h"

namespace {

std::atomic<details::ReportEventFunction> reportEvent{&::ReportEventW};

// Settings of one entry, read under LoggerLock when the entry is handled.
struct WriteSettings {
    HANDLE eventSource;
    std::uint32_t lineFields;
    std::uint32_t outputs;
    const std::wstring& logFilePath;
    std::uint32_t maxLogFileSize;
};

bool GoesToStandardError(LogLevel level, std::uint32_t lineFields) noexcept {
    return (lineFields & LineLevel) != 0 &&
           (level == LogLevel::Warning || level == LogLevel::Error || level == LogLevel::Critical);
}

void WriteToConsole(const LogEntry& entry, std::uint32_t lineFields) {
    const bool toError = GoesToStandardError(entry.Level, lineFields);
    FILE* stream = toError ? stderr : stdout;
    // A real console gets the UTF-16 text as it is, so no character is lost to a code page;
    // redirected output goes through the C runtime and the locale the tool selected.
    const HANDLE handle = ::GetStdHandle(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        const std::wstring line = entry.Message + L"\n";
        DWORD written = 0;
        ::WriteConsoleW(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    std::fwprintf(stream, L"%ls\n", entry.Message.c_str());
    std::fflush(stream);
}

void ReportToEventLog(const LogEntry& entry, HANDLE eventSource) {
    WORD type = 0;
    DWORD id = 0;
    if (!details::GetEventTypeAndId(entry.Level, type, id)) {
        return;
    }
    const std::wstring text = details::EscapeEventLogText(entry.Message);
    LPCWSTR strings[] = {text.c_str()};
    reportEvent.load()(eventSource, type, 0, id, entry.Sid, 1, 0, strings, nullptr);
}

// Runs one output step; a step that runs out of memory loses its output only, and the writer
// goes on with the next step and the next entry instead of ending the process.
template <typename Step>
void RunOutputStep(Step&& step) noexcept {
    try {
        step();
    } catch (const std::exception&) {
    }
}

void WriteEntry(const LogEntry& entry, const WriteSettings& settings) {
    if ((settings.outputs & OutputConsole) != 0) {
        RunOutputStep([&] { WriteToConsole(entry, settings.lineFields); });
    }
    if ((settings.outputs & OutputFile) != 0) {
        RunOutputStep([&] {
            AppendLogLine(FormatLogLine(entry, settings.lineFields), settings.logFilePath,
                          settings.maxLogFileSize);
        });
    }
    if (settings.eventSource != nullptr && (settings.outputs & OutputEventLog) != 0 &&
        entry.Level >= LogLevel::Info) {
        RunOutputStep([&] { ReportToEventLog(entry, settings.eventSource); });
    }
}

}  // namespace

bool details::GetEventTypeAndId(LogLevel level, WORD& type, DWORD& id) noexcept {
    switch (level) {
        case LogLevel::Info:
            type = EVENTLOG_INFORMATION_TYPE;
            id = kInformationEventId;
            return true;
        case LogLevel::Warning:
            type = EVENTLOG_WARNING_TYPE;
            id = kWarningEventId;
            return true;
        default:
            if (level < LogLevel::Info) {
                return false;
            }
            // Error, Critical, None and every higher value.
            type = EVENTLOG_ERROR_TYPE;
            id = kErrorEventId;
            return true;
    }
}

std::wstring details::EscapeEventLogText(std::wstring text) {
    // The event viewer would expand %1 with the insertion string itself.
    boost::algorithm::replace_all(text, L"%1", L"%_1");
    return text;
}

void details::SetReportEventFunction(ReportEventFunction function) noexcept {
    reportEvent.store(function != nullptr ? function : &::ReportEventW);
}

void Logger::LoggerThreadLoop() {
    for (;;) {
        DWORD error = ERROR_FUNCTION_FAILED;
        std::unique_ptr<LogEntry> entry = Queue.Pop(error);
        if (!entry) {
            if (error == LogQueue::kStaleWakeUp) {
                continue;  // woken by a signal whose entry was already taken
            }
            return;  // the stop request, or a queue that cannot be waited on
        }
        CriticalSectionGuard lock(LoggerLock());
        const std::uint32_t outputs =
            entry->Outputs == UseDefaultOutputs ? DefaultOutputs : entry->Outputs;
        WriteEntry(*entry, {EventSource.get(), LineFields, outputs, LogFilePath, MaxLogFileSize});
        entry.reset();
    }
}

unsigned __stdcall StartLoggerThreadProc(void* arg) {
    if (arg == nullptr) {
        throw L"StartLoggerThreadProc: arg0==NULL";
    }
    static_cast<Logger*>(arg)->LoggerThreadLoop();
    _endthreadex(0);
    return 0;
}
