// First-in, first-out queue of owning entry pointers between the submitters and the single
// writer thread, guarded by a Win32 mutex, with an auto-reset event that every push signals.
// A null entry is the stop request.
#pragma once

#include <memory>

#include "logging/log_entry.h"
#include "winutil/unique_handle.h"

namespace details {

// The two handles a queue waits on, handed in by tests that need them broken or shared.
struct QueueHandles {
    UniqueHandle mutex;
    UniqueHandle itemAvailable;
};

}  // namespace details

class LogQueue {
  public:
    // Creates the unnamed mutex and the unnamed auto-reset event.
    LogQueue();
    // Takes the two handles as they are; a null handle makes every wait on it fail.
    explicit LogQueue(details::QueueHandles handles) noexcept;
    LogQueue(const LogQueue&) = delete;
    LogQueue& operator=(const LogQueue&) = delete;
    ~LogQueue();

    // Takes ownership; when the mutex cannot be had the entry is destroyed unqueued.
    void Push(std::unique_ptr<LogEntry> entry);

    // Pop's error when it was woken by a signal whose entry an earlier Pop already took:
    // nothing is wrong, and the consumer calls Pop again.
    static constexpr DWORD kStaleWakeUp = ERROR_INVALID_ADDRESS;  // 487

    // The oldest entry with error 0; null with 0 for the stop request; null with kStaleWakeUp
    // when woken with nothing queued; null with 1627 (ERROR_FUNCTION_FAILED) when a wait
    // fails. Only the single consumer calls it.
    std::unique_ptr<LogEntry> Pop(DWORD& error);

  private:
    // One queued entry pointer (null: the stop request) and the next newer node.
    struct Node {
        std::unique_ptr<LogEntry> entry;
        Node* next = nullptr;
    };

    // NOLINTBEGIN(readability-identifier-naming): named as documented, though private
    Node* Head = nullptr;
    Node* Tail = nullptr;
    UniqueHandle Mutex;
    UniqueHandle ItemAvailable;
    // NOLINTEND(readability-identifier-naming)
};
