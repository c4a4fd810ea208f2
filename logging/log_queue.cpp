#include "logging/log_queue.h"

#include <utility>

namespace {

// Holds the queue's mutex for one scope and releases it on every way out, exceptions
// included. Only a plain WAIT_OBJECT_0 counts as success: an abandoned mutex means a thread
// died while it was relinking nodes, so the list cannot be trusted. The wait still made us
// the owner in that case, and the mutex is released all the same, so that one broken wait
// does not leave every later Push and Pop blocked behind a thread that holds it forever.
// The rotation lock (log_rotation_lock.cpp) counts an abandoned mutex as held instead: it
// guards no data of its own, so nothing is left half done behind it.
class [[nodiscard]] MutexGuard {
  public:
    explicit MutexGuard(HANDLE mutex) noexcept
        : mutex_(mutex), result_(::WaitForSingleObject(mutex, INFINITE)) {}
    ~MutexGuard() {
        if (result_ == WAIT_OBJECT_0 || result_ == WAIT_ABANDONED) {
            ::ReleaseMutex(mutex_);
        }
    }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

    [[nodiscard]] bool Acquired() const noexcept { return result_ == WAIT_OBJECT_0; }

  private:
    const HANDLE mutex_;
    const DWORD result_;
};

}  // namespace

LogQueue::LogQueue()
    : LogQueue(
          details::QueueHandles{UniqueHandle(::CreateMutexW(nullptr, FALSE, nullptr)),
                                UniqueHandle(::CreateEventW(nullptr, FALSE, FALSE, nullptr))}) {}

LogQueue::LogQueue(details::QueueHandles handles) noexcept
    : Mutex(std::move(handles.mutex)), ItemAvailable(std::move(handles.itemAvailable)) {}

LogQueue::~LogQueue() {
    // Only queues of tests are ever destroyed (the Logger's lives on), and nothing pushes or
    // pops while they go away.
    while (Head != nullptr) {
        delete std::exchange(Head, Head->next);
    }
    Tail = nullptr;
}

void LogQueue::Push(std::unique_ptr<LogEntry> entry) {
    {
        MutexGuard lock(Mutex.get());
        if (!lock.Acquired()) {
            return;  // the entry is destroyed unqueued
        }
        Node* node = new Node{std::move(entry), nullptr};
        if (Tail != nullptr) {
            Tail->next = node;
        }
        Tail = node;
        if (Head == nullptr) {
            Head = node;
        }
    }
    // After the release, so the woken consumer does not block on the mutex at once.
    ::SetEvent(ItemAvailable.get());
}

std::unique_ptr<LogEntry> LogQueue::Pop(DWORD& error) {
    bool empty = true;
    {
        MutexGuard lock(Mutex.get());
        if (!lock.Acquired()) {
            error = ERROR_FUNCTION_FAILED;
            return nullptr;
        }
        empty = Head == nullptr;
    }

    if (empty) {
        if (::WaitForSingleObject(ItemAvailable.get(), INFINITE) != WAIT_OBJECT_0) {
            error = ERROR_FUNCTION_FAILED;
            return nullptr;
        }
    } else {
        // The signals of the pushes already queued are not needed: this consumer takes those
        // entries without waiting.
        ::ResetEvent(ItemAvailable.get());
    }

    Node* node = nullptr;
    {
        MutexGuard lock(Mutex.get());
        if (!lock.Acquired()) {
            error = ERROR_FUNCTION_FAILED;
            return nullptr;
        }
        if (Head == nullptr) {
            // A signal left over from a push whose entry an earlier Pop already took.
            error = kStaleWakeUp;
            return nullptr;
        }
        node = Head;
        if (node == Tail) {
            Head = nullptr;
            Tail = nullptr;
        } else {
            Head = node->next;
        }
    }

    std::unique_ptr<LogEntry> entry = std::move(node->entry);
    delete node;
    error = ERROR_SUCCESS;
    return entry;
}
