// Reading what LogMessage queued, without a writer thread: the test takes the writer's place
// as the queue's single consumer.
#pragma once

#include <memory>
#include <vector>

#include "logging/log_entry.h"
#include "logging/log_queue.h"
#include "tests/support/common/logger_settings_guard.h"

// Pops every entry queued so far, in order. Pushes a stop request behind them and pops up to
// it, so it never blocks on an empty queue; stale wake-ups (LogQueue::kStaleWakeUp) are popped
// past.
std::vector<std::unique_ptr<LogEntry>> DrainQueue(LogQueue& queue);

// Marks the single Logger as running (without a writer thread) with MinimumLevel Debug for
// the life of the object, so LogMessage queues entries that the test drains. Afterwards every
// setting is put back as it was.
class AcceptingLogger : public LoggerSettingsGuard {
  public:
    AcceptingLogger();
    // Throws when the queue cannot be drained; that ends the test binary, as it should.
    ~AcceptingLogger();  // NOLINT(bugprone-exception-escape)
    AcceptingLogger(const AcceptingLogger&) = delete;
    AcceptingLogger& operator=(const AcceptingLogger&) = delete;

    // Everything queued since construction or the last call.
    std::vector<std::unique_ptr<LogEntry>> Take();
};
