/*
 * Stops the single Logger and judges by the writer thread's handle whether that thread had ended
 * once StopLogger returned. Both functions duplicate the handle before the stop, so they can still
 * ask about the thread afterwards.
 */
#include "tests/support/common/logger_stops.h"

#include "logging/logger_control.h"
#include "tests/support/common/writer_thread.h"
#include "winutil/unique_handle.h"

namespace {

// Whether the writer thread, taken before the stop, has ended; no writer counts as ended.
bool Ended(const UniqueHandle& writer) {
    return !writer || ::WaitForSingleObject(writer.get(), 0) == WAIT_OBJECT_0;
}

}  // namespace

bool StopWithinItsBound() {
    const UniqueHandle writer = DuplicateWriterThread();
    StopLogger();
    return Ended(writer);
}

bool StopAndAwaitTheWriter(const FailureReport& report, DWORD limitMs) {
    const UniqueHandle writer = DuplicateWriterThread();
    StopLogger();
    if (Ended(writer)) {
        return true;
    }
    // A null writer never gets here, since Ended counts it as ended.
    if (::WaitForSingleObject(writer.get(), limitMs) != WAIT_OBJECT_0) {
        FailHungWait(report, limitMs, "the writer thread to write what was queued and end");
    }
    return false;
}
