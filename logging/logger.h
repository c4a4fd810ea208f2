// The process-wide logger record and the lock that guards it.
#pragma once

#include <cstdint>
#include <string>

#include "logging/log_level.h"
#include "logging/log_options.h"
#include "logging/log_queue.h"
#include "winutil/critical_section.h"
#include "winutil/unique_handle.h"

// The default of MaxLogFileSize, 10 MiB: a log file larger than this is rotated before its
// next line.
inline constexpr std::uint32_t kDefaultMaxLogFileSize = 0xA00000;

// The single record of the logger's settings and handles.
//
// Every field but Queue is guarded by LoggerLock: read or write one only while a
// CriticalSectionGuard holds LoggerLock(). That is also how a setting is changed; there are no
// setters:
//
//     CriticalSectionGuard lock(LoggerLock());
//     TheLogger().MinimumLevel = LogLevel::Debug;
//
// The lock is recursive, so code that holds it may call code that takes it again. Submitters
// hold it while they filter and capture an entry, the writer thread while it reads the
// settings for one entry and while it reports the entry to the event log (not while it writes
// it to the log file or the console, either of which may block for as long as the file does
// not answer or nobody reads the console), StartLogger and StopLogger while they change the
// record; so a change is seen by the next submission and the next entry written, never
// halfway through one. Queue guards itself with its own mutex. Lock order: LoggerLock before
// the queue's mutex, never the other way round.
// NOLINTBEGIN(readability-identifier-naming): fields named as documented, read by name
struct Logger {
    // Guarded by LoggerLock. The handles, which StartLogger creates and StopLogger releases:
    UniqueEventSource EventSource;  // null: nothing goes to the event log
    UniqueHandle WriterThread;      // non-null while started

    // Guarded by LoggerLock. The settings:
    std::uint32_t LineFields = kAllLineFields;
    LogLevel MinimumLevel = LogLevel::Info;
    std::uint32_t DefaultOutputs = OutputFile | OutputEventLog;
    std::wstring LogFilePath;  // empty until StartLogger derives it, then never changed
    std::uint32_t MaxLogFileSize = kDefaultMaxLogFileSize;

    // Guarded by LoggerLock. Set by StartLogger once a writer exists and never cleared, not
    // even by StopLogger, so entries submitted after a stop wait in the queue for the next
    // start.
    bool Running = false;

    // Not guarded by LoggerLock: the queue has its own mutex.
    LogQueue Queue;

    // The writer thread's loop: runs until the stop request or a failed queue wait. A member,
    // so that the record's one consumer sits with its fields; it lives in log_writer.cpp,
    // beside the three outputs it drives and the thread procedure that runs it.
    void LoggerThreadLoop();
};
// NOLINTEND(readability-identifier-naming)

// The single logger and its lock, both built during static construction, the logger first,
// and never destroyed (logger.cpp says why).
Logger& TheLogger() noexcept;
CriticalSection& LoggerLock() noexcept;
