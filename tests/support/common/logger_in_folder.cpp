/*
 * Runs the single Logger on a log file in a temporary folder. The base class saves the settings
 * before the constructor changes them, and Stop remembers its result for later calls.
 */
#include "tests/support/common/logger_in_folder.h"

#include <string>
#include <utility>

#include "logging/logger_control.h"
#include "tests/support/common/logger_stops.h"

LoggerInFolder::LoggerInFolder(FailureReport report, std::optional<DWORD> awaitTheWriterMs,
                               LoggerSettings settings, const std::wstring& logName)
    : report_(std::move(report)), awaitTheWriterMs_(awaitTheWriterMs), logPath_(dir_ / logName) {
    // Replaces a path the caller may have set.
    settings.logFilePath = logPath_;
    Apply(settings);
    const DWORD started = StartLogger();
    if (started != ERROR_SUCCESS) {
        report_("StartLogger returned " + std::to_string(started));
    }
}

// The body runs before members and base are destroyed, so the Logger is stopped before the
// settings are restored.
LoggerInFolder::~LoggerInFolder() {
    (void)Stop();
}

bool LoggerInFolder::Stop() {
    if (!stopped_) {
        stopped_ = true;
        stoppedInTime_ = awaitTheWriterMs_ ? StopAndAwaitTheWriter(report_, *awaitTheWriterMs_)
                                           : StopWithinItsBound();
    }
    return stoppedInTime_;
}
