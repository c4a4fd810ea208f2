/*
 * Duplicates the writer's handle under LoggerLock; the caller owns the duplicate, which stays
 * valid when the Logger's own handle is closed.
 */
#include "tests/support/common/writer_thread.h"

#include "logging/logger.h"
#include "winutil/windows_api.h"

UniqueHandle DuplicateWriterThread() {
    CriticalSectionGuard lock(LoggerLock());
    UniqueHandle writer;
    const HANDLE thread = TheLogger().WriterThread.get();
    if (thread != nullptr) {
        ::DuplicateHandle(::GetCurrentProcess(), thread, ::GetCurrentProcess(), writer.put(),
                          SYNCHRONIZE, FALSE, 0);
    }
    return writer;
}
