#include "logging/log_rotation_lock.h"

#include <atomic>
#include <cstdint>
#include <exception>

#include <boost/format.hpp>

#include "winutil/grow_buffer.h"

namespace {

constexpr DWORD kRotationLockWaitMs = 1000;
std::atomic<bool> rotationLockStuck{false};

// FNV-1a over the UTF-16 units: a fixed function, so that builds of any compiler that share
// one log also share its lock.
std::uint64_t HashPath(const std::wstring& path) noexcept {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const wchar_t c : path) {
        hash = (hash ^ static_cast<std::uint16_t>(c)) * 0x100000001B3ULL;
    }
    return hash;
}

std::wstring FullPath(const std::wstring& path) {
    // GetFullPathNameW returns the size it needs, terminator included, when the buffer is too
    // small, and the length without it when the path fits.
    std::wstring full = ReadGrowingBuffer([&path](wchar_t* buffer, DWORD capacity) {
        return ::GetFullPathNameW(path.c_str(), capacity, buffer, nullptr);
    });
    return full.empty() ? path : full;
}

std::wstring UpperCase(const std::wstring& text) {
    if (text.empty()) {
        return text;
    }
    std::wstring upper(text.size(), L'\0');
    const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(),
                                       static_cast<int>(text.size()), upper.data(),
                                       static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (length <= 0) {
        return text;
    }
    upper.resize(static_cast<size_t>(length));
    return upper;
}

}  // namespace

std::wstring details::LogRotationLockName(const std::wstring& logPath) {
    // Global, so that runs in other sessions (a scheduled task beside a signed-in user) that
    // share the log also share its lock.
    return (boost::wformat(L"Global\\energyconv.log-rotation.%016X") %
            HashPath(UpperCase(FullPath(logPath))))
        .str();
}

LogRotationLock::LogRotationLock(const std::wstring& logPath, DWORD timeoutMs) noexcept {
    try {
        mutex_.reset(::CreateMutexW(nullptr, FALSE, details::LogRotationLockName(logPath).c_str()));
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): no name, no lock
        return;
    }
    if (!mutex_) {
        return;
    }
    // An abandoned lock belongs to a run that ended inside its rotation; it is ours now, and
    // so is its release. Unlike the queue's mutex (log_queue.cpp), which counts as not
    // acquired then because the list it guards may be half relinked, this lock guards no
    // data: a rename happens whole or not at all, and the size is tested again under the
    // lock, so nothing is left half done.
    const DWORD wait = ::WaitForSingleObject(mutex_.get(), timeoutMs);
    held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    timedOut_ = wait == WAIT_TIMEOUT;
}

LogRotationLock::LogRotationLock(const std::wstring& logPath) noexcept
    : LogRotationLock(logPath, details::RotationLockWaitMs()) {
    if (timedOut_) {
        rotationLockStuck.store(true);
    }
}

LogRotationLock::~LogRotationLock() {
    if (held_) {
        ::ReleaseMutex(mutex_.get());
    }
}

DWORD details::RotationLockWaitMs() noexcept {
    return rotationLockStuck.load() ? 0 : kRotationLockWaitMs;
}

bool details::RotationLockStuck() noexcept {
    return rotationLockStuck.load();
}

void details::SetRotationLockStuck(bool stuck) noexcept {
    rotationLockStuck.store(stuck);
}
