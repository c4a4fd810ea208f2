// First-in, first-out queue of owning entry pointers between the submitters and the single
// writer thread, guarded by a Win32 mutex, with an auto-reset event that every push signals.
// A null entry is the stop request.
#pragma once

#include <memory>

#include "logging/log_entry.h"
#include "winutil/unique_handle.h"

class LogQueue {
public:
    // Creates the unnamed mutex and the unnamed auto-reset event.
    LogQueue();
    // Takes the two handles as they are; a null handle makes every wait on it fail.
    LogQueue(UniqueHandle mutex, UniqueHandle itemAvailable) noexcept;
    LogQueue(const LogQueue&) = delete;
    LogQueue& operator=(const LogQueue&) = delete;
    ~LogQueue();

    // Takes ownership; when the mutex cannot be had the entry is destroyed unqueued.
    void Push(std::unique_ptr<LogEntry> entry);

    // The oldest entry with error 0; null with 0 for the stop request; null with 487
    // (ERROR_INVALID_ADDRESS) when woken with nothing queued; null with 1627
    // (ERROR_FUNCTION_FAILED) when a wait fails. Only the single consumer calls it.
    std::unique_ptr<LogEntry> Pop(DWORD& error);

private:
    struct Node {
        std::unique_ptr<LogEntry> Entry;
        Node* Next = nullptr;
    };

    Node* Head = nullptr;
    Node* Tail = nullptr;
    UniqueHandle Mutex;
    UniqueHandle ItemAvailable;
};
