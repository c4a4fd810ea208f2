/*
 * Lists and makes rotated copies through RotatedCopyNames, so that both use the same naming rule.
 * WriteOlderCopy only works out a stamp and leaves the writing to WriteRotatedCopy.
 */
#include "tests/support/common/rotated_copies.h"

#include <cstdint>

#include "logging/rotated_copy_names.h"
#include "tests/support/common/file_io.h"
#include "winutil/file_time.h"
#include "winutil/path_helpers.h"

std::vector<std::wstring> RotatedCopies(const std::wstring& logPath) {
    return FilesMatching(GetDirectoryFromPath(logPath),
                         GetFileNameFromPath(RotatedCopyNames(logPath).SearchPattern()));
}

std::wstring WriteRotatedCopy(const std::wstring& logPath, const SYSTEMTIME& stamp, int hoursAgo,
                              const std::string& content) {
    const std::wstring path = RotatedCopyNames(logPath).StampedPath(stamp);
    return WriteAgedFile(path, content, hoursAgo) ? GetFileNameFromPath(path) : std::wstring();
}

std::wstring WriteOlderCopy(const std::wstring& logPath, int hoursAgo, const std::string& content) {
    // A FILETIME counts steps of 100 ns, so an hour is 3600 times 10,000,000 of them.
    constexpr std::uint64_t kTicksPerHour = 36'000'000'000ULL;
    const SYSTEMTIME dayLongPast{.wYear = 2020,
                                 .wMonth = 1,
                                 .wDayOfWeek = 0,
                                 .wDay = 10,
                                 .wHour = 0,
                                 .wMinute = 0,
                                 .wSecond = 0,
                                 .wMilliseconds = 0};
    FILETIME day{};
    ::SystemTimeToFileTime(&dayLongPast, &day);
    // SYSTEMTIME has no arithmetic of its own, hence the way through ticks and back. With hoursAgo
    // 24 the stamp is 2020-01-09 00:00, with 48 a day earlier, so copies of different ages also
    // get different names.
    const FILETIME stampTime = TicksToFileTime(
        FileTimeToTicks(day) - static_cast<std::uint64_t>(hoursAgo) * kTicksPerHour);
    SYSTEMTIME stamp{};
    ::FileTimeToSystemTime(&stampTime, &stamp);
    return WriteRotatedCopy(logPath, stamp, hoursAgo, content);
}
