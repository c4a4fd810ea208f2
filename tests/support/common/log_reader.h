// Reading a log file back: its lines and what its reader found wrong with it, for a log of any
// name. The one reader of the tests' checks (tests/support/gtest/log_reader.h) and the
// benchmark's counts. Beside it the log's rotated copies: listed, and older ones made, both
// by the rotation's own naming rule (logging/rotated_copy_names.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "winutil/windows_api.h"

// What a log file should be and what this one was: UTF-16LE, exactly one byte-order mark, at
// its start, and whole lines that each end with CR LF. An empty file has no mark and no line.
struct LogVerdicts {
    bool opened = false;
    bool evenSize = true;
    bool byteOrderMark = true;         // the first code unit is the mark, or the file is empty
    bool secondByteOrderMark = false;  // a mark further on
    // The text after the last CR LF: a line not written whole. Empty when the file ends well.
    std::wstring unfinishedLine;

    // What was read is as it should be; a file that could not be opened counts as empty.
    bool Sound() const noexcept {
        return evenSize && byteOrderMark && !secondByteOrderMark && unfinishedLine.empty();
    }
};

// Reads the log at `path` from its start to its end, as far as it is written by then, and
// calls `onLine` with each line that ends with CR LF, in the order of the file, without its
// CR LF and without the leading byte-order mark. A file that cannot be opened gives no line.
// Reads in chunks, so a log of any size costs no more memory than its longest line.
LogVerdicts ReadLog(const std::wstring& path,
                    const std::function<void(std::wstring_view line)>& onLine);

namespace details {

// ReadLog with reads of at most `readBytes` bytes. A read of a file returns fewer bytes than
// asked, and maybe an odd count, only at the end as far as it is written by then; odd sizes
// here cut code units in two at every read, so the reader's tests reach that on any file.
LogVerdicts ReadLogInReadsOf(std::size_t readBytes, const std::wstring& path,
                             const std::function<void(std::wstring_view line)>& onLine);

}  // namespace details

// The number of CR LF-ended lines of the log at `path` (ReadLog's lines).
size_t CountLogLines(const std::wstring& path);

// The log file as text: byte-order mark included, lines not split; empty when it cannot be read.
std::wstring ReadLogText(const std::wstring& path);

// The names of the rotated copies of the log at `logPath` beside it (what the rotation's search
// pattern finds), sorted, which is oldest first: their stamps sort as the times do.
std::vector<std::wstring> RotatedCopies(const std::wstring& logPath);

// A rotation's local time for tests, each field of its stamp different from the others, so
// that a field out of place shows: 2024-03-05 07-08-09-010 (a Tuesday).
inline constexpr SYSTEMTIME kSampleRotationTime{.wYear = 2024,
                                                .wMonth = 3,
                                                .wDayOfWeek = 2,
                                                .wDay = 5,
                                                .wHour = 7,
                                                .wMinute = 8,
                                                .wSecond = 9,
                                                .wMilliseconds = 10};

// Writes `content` beside the log at `logPath` as the copy a rotation at `stamp` makes, last
// written `hoursAgo` hours ago, since its age counts; returns its name as RotatedCopies lists
// it, or empty when it cannot be written (GetLastError says why).
std::wstring WriteRotatedCopy(const std::wstring& logPath, const SYSTEMTIME& stamp, int hoursAgo,
                              const std::string& content);

// An older copy of the log, `hoursAgo` hours old and stamped with a time as long before a
// day long past: the older a copy, the earlier its stamp, as with real ones. Its name, or
// empty as above.
std::wstring WriteOlderCopy(const std::wstring& logPath, int hoursAgo,
                            const std::string& content = "an older copy");
