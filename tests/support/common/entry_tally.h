// Whether numbered entries arrived as they were submitted: each source (a thread, a process)
// submitted its entries numbered from 0 up, in rising order, and the tally counts those read
// back never, more than once, after a later one of their source, or after a gap. The one
// check of "each source's entries arrive whole and in order" that the tests and the benchmark
// share.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "winutil/windows_api.h"

// The sources 0 to count - 1, for sources named by their number rather than a thread id.
std::vector<DWORD> NumberedSources(size_t count);

class EntryTally {
  public:
    // Expects the entries 0 to perSource - 1 of each of `sources`.
    EntryTally(const std::vector<DWORD>& sources, size_t perSource);

    // Entry `number` of `source`, in the order the entries were read. An unknown source or a
    // number past perSource counts as foreign.
    void Add(DWORD source, size_t number);
    // Something read that is no entry of the run, such as a line of another shape.
    void AddForeign() noexcept { ++foreign_; }
    // What follows comes from a further log file: the first entry of a source there may follow
    // a gap, since whole files may have been pruned in between.
    void StartFile() noexcept;

    // Entries never read, read more than once, read after a later entry of their source, and
    // read with entries of their source missing just before them.
    size_t Missing() const noexcept { return expected_ - read_; }
    size_t Doubled() const noexcept { return doubled_; }
    size_t OutOfOrder() const noexcept { return outOfOrder_; }
    size_t AfterGap() const noexcept { return afterGap_; }
    size_t Foreign() const noexcept { return foreign_; }
    size_t Lost() const noexcept { return Missing() + doubled_ + outOfOrder_; }
    // One past the highest number read of `source`; 0 before its first.
    size_t Next(DWORD source) const;

    // What was read came once each and in order, from entry 0 or the start of a file on, with
    // nothing foreign; entries may be missing at the end, or before a file.
    bool InOrder() const noexcept {
        return doubled_ == 0 && outOfOrder_ == 0 && afterGap_ == 0 && foreign_ == 0;
    }
    // Every entry read, once each and in order, and nothing foreign.
    bool Whole() const noexcept { return InOrder() && Missing() == 0; }
    // The counts and the first fault, for a failure message.
    std::string Summary() const;

  private:
    struct Source {
        std::vector<bool> seen;
        size_t next = 0;  // one past the highest number read so far
        bool mayResume = false;
    };

    void NoteFault(std::string fault);

    std::unordered_map<DWORD, Source> sources_;
    size_t expected_ = 0;
    size_t read_ = 0;
    size_t doubled_ = 0;
    size_t outOfOrder_ = 0;
    size_t afterGap_ = 0;
    size_t foreign_ = 0;
    std::string firstFault_;
};
