// Reading a log file back: its lines and what its reader found wrong with it, for a log of any
// name. The one reader of the tests' checks (tests/support/gtest/log_reader.h) and the
// benchmark's counts.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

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
