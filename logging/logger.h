// The process-wide logger record and the lock that guards it.
#pragma once

#include <cstdint>
#include <string>

#include "logging/log_level.h"
#include "logging/log_options.h"
#include "logging/log_queue.h"
#include "winutil/critical_section.h"
#include "winutil/unique_handle.h"

struct Logger {
    UniqueEventSource EventSource;
    UniqueHandle WriterThread;  // non-null while started
    std::uint32_t LineFields = 0xFFFFFFFF;
    LogLevel MinimumLevel = LogLevel::Info;
    std::uint32_t DefaultOutputs = OutputFile | OutputEventLog;
    std::wstring LogFilePath;
    std::uint32_t MaxLogFileSize = 0xA00000;
    // Set by StartLogger once a writer exists and never cleared, not even by StopLogger, so
    // entries submitted after a stop wait in the queue for the next start.
    bool Running = false;
    LogQueue Queue;  // the only field not guarded by LoggerLock

    // The writer thread's loop: runs until the stop request or a failed queue wait. Defined
    // with the writer's outputs in log_writer.cpp.
    void LoggerThreadLoop();
};

// The single logger and its lock, both built during static construction, the logger first.
// Every field but Queue is read and written only while LoggerLock is held, always through a
// CriticalSectionGuard. Lock order: LoggerLock before the queue's mutex.
Logger& TheLogger() noexcept;
CriticalSection& LoggerLock() noexcept;
