#include "tests/support/common/queue_capture.h"

#include <stdexcept>

#include "logging/logger.h"

std::vector<std::unique_ptr<LogEntry>> DrainQueue(LogQueue& queue) {
    queue.Push(nullptr);
    std::vector<std::unique_ptr<LogEntry>> entries;
    for (;;) {
        DWORD error = ERROR_FUNCTION_FAILED;
        std::unique_ptr<LogEntry> entry = queue.Pop(error);
        if (entry) {
            entries.push_back(std::move(entry));
        } else if (error == LogQueue::kStaleWakeUp) {
            continue;
        } else if (error == ERROR_SUCCESS) {
            return entries;
        } else {
            throw std::runtime_error("LogQueue::Pop failed while draining");
        }
    }
}

AcceptingLogger::AcceptingLogger() {
    DrainQueue(TheLogger().Queue);
    Apply({.minimumLevel = LogLevel::Debug, .running = true});
}

// A queue that cannot be drained would leave entries for the next test to find.
// NOLINTNEXTLINE(bugprone-exception-escape)
AcceptingLogger::~AcceptingLogger() {
    // Not running while the queue is drained, so nothing lands behind the stop request.
    Apply({.running = false});
    DrainQueue(TheLogger().Queue);
}

std::vector<std::unique_ptr<LogEntry>> AcceptingLogger::Take() {
    return DrainQueue(TheLogger().Queue);
}
