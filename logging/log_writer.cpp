#include "logging/log_writer.h"

#include <process.h>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <boost/algorithm/string/replace.hpp>

#include "logging/console_output.h"
#include "logging/event_ids.h"
#include "logging/log_file.h"
#include "logging/log_line.h"
#include "logging/logger.h"
#include "winutil/unique_handle.h"

namespace {

std::atomic<details::ReportEventFunction> reportEvent{&::ReportEventW};

// What the file step of an entry needs, taken under LoggerLock with the entry's settings, so
// that the step itself runs without it.
struct FileStep {
    std::wstring line;
    std::wstring logFilePath;
    std::uint32_t maxLogFileSize;
};

bool GoesToStandardError(LogLevel level, std::uint32_t lineFields) noexcept {
    return (lineFields & LineLevel) != 0 &&
           (level == LogLevel::Warning || level == LogLevel::Error || level == LogLevel::Critical);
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

// The standard handle of an entry's console step, or 0 when the entry has none.
DWORD ConsoleHandle(const LogEntry& entry, std::uint32_t outputs,
                    std::uint32_t lineFields) noexcept {
    if ((outputs & OutputConsole) == 0) {
        return 0;
    }
    return GoesToStandardError(entry.Level, lineFields) ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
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
        // The settings of the entry, all read at once: a change takes effect from the next
        // entry on, whichever of its steps the entry is in when it is made.
        std::optional<FileStep> file;
        std::uint32_t outputs = 0;
        DWORD console = 0;
        {
            CriticalSectionGuard lock(LoggerLock());
            outputs = entry->Outputs == UseDefaultOutputs ? DefaultOutputs : entry->Outputs;
            if ((outputs & OutputFile) != 0) {
                RunOutputStep([&] {
                    file.emplace(
                        FileStep{FormatLogLine(*entry, LineFields), LogFilePath, MaxLogFileSize});
                });
            }
            console = ConsoleHandle(*entry, outputs, LineFields);
        }
        // Without LoggerLock: an open or a write that does not return (an oplock that another
        // process holds on the log and never lets go, a share that stops answering) then
        // holds neither a thread that logs nor StopLogger, which takes LoggerLock to queue its
        // request and again after its bounded wait, and so neither the run's end.
        if (file) {
            RunOutputStep(
                [&] { AppendLogLine(file->line, file->logFilePath, file->maxLogFileSize); });
        }
        // Under LoggerLock again, and with the event source of this moment: a stop that ran
        // out of time while the file step was under way has released it by now.
        if ((outputs & OutputEventLog) != 0 && entry->Level >= LogLevel::Info) {
            CriticalSectionGuard lock(LoggerLock());
            if (EventSource) {
                RunOutputStep([&] { ReportToEventLog(*entry, EventSource.get()); });
            }
        }
        // Last and without LoggerLock: a console that takes nothing (a full pipe nobody reads,
        // a window paused by a selection) then holds neither the entry's line in the log nor
        // any thread that logs, nor StopLogger. One writer takes the entries in turn, so each
        // output still gets them in order.
        if (console != 0) {
            RunOutputStep([&] { WriteConsoleLine(console, entry->Message); });
        }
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
