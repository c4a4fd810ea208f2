/*
 * Repeats the system calls that go with writing one log entry, so that they can be timed alone.
 * The constructor prepares what the steps reuse: an unnamed mutex and event, the prefixed path and
 * one timestamp. The steps report no failure, and FileStep also takes the lock it shares with the
 * logger.
 */
#include "bench/writer_floor.h"

#include "logging/log_file.h"
#include "logging/logger.h"
#include "winutil/critical_section.h"
#include "winutil/path_helpers.h"

WriterFloor::WriterFloor(std::wstring logPath, std::wstring line)
    : mutex_(::CreateMutexW(nullptr, FALSE, nullptr)),
      event_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      logPath_(std::move(logPath)),
      line_(std::move(line)) {
    // The long-path form, as the writer opens its log.
    AddLongPathPrefix(&logPath_);
    ::GetSystemTimeAsFileTime(&time_);
}

void WriterFloor::Pop() noexcept {
    // The mutex is private and unnamed, so while one thread uses the object this endless wait
    // returns at once.
    if (::WaitForSingleObject(mutex_.get(), INFINITE) == WAIT_OBJECT_0) {
        ::ReleaseMutex(mutex_.get());
    }
    ::ResetEvent(event_.get());
    if (::WaitForSingleObject(mutex_.get(), INFINITE) == WAIT_OBJECT_0) {
        ::ReleaseMutex(mutex_.get());
    }
}

void WriterFloor::TimeText() noexcept {
    SYSTEMTIME utcCalendar;
    SYSTEMTIME localCalendar;
    FILETIME local;
    if (::FileTimeToSystemTime(&time_, &utcCalendar)) {
        ::SystemTimeToTzSpecificLocalTime(nullptr, &utcCalendar, &localCalendar);
    }
    ::FileTimeToLocalFileTime(&time_, &local);
}

void WriterFloor::FileStep() noexcept {
    { CriticalSectionGuard settings(LoggerLock()); }
    // Declared before the file handle and so destroyed after it: the second round of the lock
    // comes once the file is closed, on the early returns too.
    const struct EventStep {
        ~EventStep() { CriticalSectionGuard event(LoggerLock()); }
    } eventStep;
    // The same access and sharing as the logger's own open.
    UniqueFileHandle file(::CreateFileW(logPath_.c_str(), kLogFileAccess, kLogFileSharing, nullptr,
                                        OPEN_ALWAYS, 0, nullptr));
    if (!file) {
        return;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) ||
        !::SetFilePointerEx(file.get(), LARGE_INTEGER{}, nullptr, FILE_END)) {
        return;
    }
    DWORD written = 0;
    ::WriteFile(file.get(), line_.data(), static_cast<DWORD>(line_.size() * sizeof(wchar_t)),
                &written, nullptr);
}
