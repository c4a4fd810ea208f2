#include "tests/support/common/logger_in_folder.h"

#include <string>

#include "logging/logger_control.h"
#include "tests/support/common/wait_limits.h"
#include "tests/support/common/writer_thread.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

namespace {

// Whether the writer thread, taken before the stop, has ended; no writer counts as ended.
bool Ended(const UniqueHandle& writer) {
    return !writer || ::WaitForSingleObject(writer.get(), 0) == WAIT_OBJECT_0;
}

}  // namespace

bool StopWithinItsBound(FailureReport /*report*/) {
    const UniqueHandle writer = DuplicateWriterThread();
    StopLogger();
    return Ended(writer);
}

bool StopAndAwaitTheWriter(FailureReport report) {
    // The writer may still drain what a flood queued; it has a part's time for that.
    return StopLoggerAndWaitForWriter(report, kLongRunLimitMs);
}

LoggerInFolder::LoggerInFolder(FailureReport report, LoggerStop stop, LoggerSettings settings,
                               const std::wstring& logName)
    : report_(report), stop_(stop), logPath_(dir_ / logName) {
    settings.logFilePath = logPath_;
    Apply(settings);
    const DWORD started = StartLogger();
    if (started != ERROR_SUCCESS) {
        report_("StartLogger returned " + std::to_string(started));
    }
}

LoggerInFolder::~LoggerInFolder() {
    (void)Stop();
}

bool LoggerInFolder::Stop() {
    if (!stopped_) {
        stopped_ = true;
        stoppedInTime_ = stop_(report_);
    }
    return stoppedInTime_;
}
