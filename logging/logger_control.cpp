#include "logging/logger_control.h"

#include <process.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "logging/log_writer.h"
#include "logging/logger.h"
#include "winutil/error_message.h"
#include "winutil/identity.h"
#include "winutil/path_helpers.h"

namespace {

std::atomic<details::RegisterEventSourceFunction> registerEventSource{&::RegisterEventSourceW};
std::atomic<details::BeginThreadFunction> beginThread{&::_beginthreadex};

// Guarded by LoggerLock. Two stops may overlap (a console's Ctrl+C stops the logger on a
// thread of its own beside the entry point's stop): the second queues no second stop request,
// which a writer started later would take as its own, and the handle is released only once no
// stop waits on it any more.
bool stopQueued = false;
unsigned stopsWaiting = 0;

}  // namespace

std::wstring details::DeriveLogFilePath(const std::wstring& modulePath) {
    // The executable's own extension stays: tool.exe logs to tool.exe.log.
    return modulePath.empty() ? std::wstring(L"Emergency.log") : modulePath + L".log";
}

std::wstring details::DeriveEventSourceName(const std::wstring& modulePath) {
    return modulePath.empty() ? std::wstring(L"DefaultEventSource")
                              : GetFileNameFromPath(GetPathWithoutExtension(modulePath));
}

void EnsureLogFilePath() {
    CriticalSectionGuard lock(LoggerLock());
    Logger& logger = TheLogger();
    if (logger.LogFilePath.empty()) {
        logger.LogFilePath = details::DeriveLogFilePath(GetModuleFilePath());
    }
}

DWORD StartLogger() {
    CriticalSectionGuard lock(LoggerLock());
    Logger& logger = TheLogger();
    if (logger.WriterThread) {
        return ERROR_SUCCESS;
    }
    EnsureLogFilePath();
    logger.EventSource.reset(registerEventSource.load()(
        nullptr, details::DeriveEventSourceName(GetModuleFilePath()).c_str()));

    // The new thread waits for LoggerLock before it handles its first entry, so it never
    // sees the Logger half started.
    UniqueHandle thread = StartCrtThread(&StartLoggerThreadProc, &logger, beginThread.load());
    if (!thread) {
        return ErrnoToWin32Error(errno);
    }
    logger.WriterThread = std::move(thread);
    logger.Running = true;
    return ERROR_SUCCESS;
}

void details::SetRegisterEventSourceFunction(RegisterEventSourceFunction function) noexcept {
    registerEventSource.store(function != nullptr ? function : &::RegisterEventSourceW);
}

void details::SetBeginThreadFunction(BeginThreadFunction function) noexcept {
    beginThread.store(function != nullptr ? function : &::_beginthreadex);
}

void StopLogger() {
    HANDLE writer = nullptr;
    {
        CriticalSectionGuard lock(LoggerLock());
        Logger& logger = TheLogger();
        if (logger.WriterThread) {
            // Behind every entry queued so far; the writer ends when it takes it.
            if (!stopQueued) {
                logger.Queue.Push(nullptr);
                stopQueued = true;
            }
            writer = logger.WriterThread.get();
            ++stopsWaiting;
        }
    }
    // Without LoggerLock: the writer needs it for every entry ahead of the stop request.
    if (writer != nullptr) {
        ::WaitForSingleObject(writer, kWriterStopWaitMs);
    }
    CriticalSectionGuard lock(LoggerLock());
    if (writer != nullptr) {
        --stopsWaiting;
    }
    if (stopsWaiting != 0) {
        return;  // the last stop to end its wait releases the handles
    }
    Logger& logger = TheLogger();
    logger.WriterThread.reset();
    logger.EventSource.reset();
    stopQueued = false;
}
