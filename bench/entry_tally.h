// Reads a log back and counts the entries that did not arrive as they were submitted. Every
// entry that is tallied carries its number in its context, seven digits from 0000000 up, and
// the logger's thread id field tells whose it is; the numbers of one thread were submitted
// in rising order.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "winutil/windows_api.h"

// The context of entry `number`: seven digits fit the short-string buffer of std::wstring, as
// the context "main" does, so a numbered entry costs the memory of the sample entry.
std::wstring EntryNumber(size_t number);

class EntryTally {
  public:
    // Expects the entries 0 to perThread - 1 of each thread in `threads`.
    EntryTally(const std::vector<DWORD>& threads, size_t perThread);

    // Every line of one log file, in the order of the file. Files are read oldest first.
    void AddLogFile(const std::wstring& path);

    // Entries never read, read more than once, or read after a later entry of their thread.
    size_t Missing() const noexcept;
    size_t Doubled() const noexcept { return doubled_; }
    size_t OutOfOrder() const noexcept { return outOfOrder_; }
    size_t Lost() const noexcept { return Missing() + doubled_ + outOfOrder_; }
    // Lines that are no tallied entry (another shape, another thread, an unknown number), a
    // file that does not begin with its byte-order mark, and a file that cannot be read.
    size_t Foreign() const noexcept { return foreign_; }

  private:
    struct Thread {
        std::vector<bool> seen;
        size_t next = 0;  // one past the highest number read so far
    };

    void AddLine(const std::wstring& line);

    std::unordered_map<DWORD, Thread> threads_;
    size_t expected_ = 0;
    size_t read_ = 0;
    size_t doubled_ = 0;
    size_t outOfOrder_ = 0;
    size_t foreign_ = 0;
};

// Prints `<name>_entries_lost`, and a FAILED line for entries lost or foreign lines.
void PrintTally(const std::string& name, const EntryTally& tally);
