/*
 * Sorts numbered entries, as they are read back, into foreign, doubled, late, after a gap or in
 * place. Add decides this from a seen flag per entry and the next number due per source, so it
 * must be called in reading order. StartFile goes before the entries of a further file and excuses
 * one gap per source. The text of the first fault is kept, and Summary puts it behind the counts.
 */
#include "tests/support/common/entry_tally.h"

#include <utility>

std::vector<DWORD> NumberedSources(size_t count) {
    std::vector<DWORD> sources;
    for (size_t source = 0; source < count; ++source) {
        sources.push_back(static_cast<DWORD>(source));
    }
    return sources;
}

EntryTally::EntryTally(const std::vector<DWORD>& sources, size_t perSource) {
    for (const DWORD source : sources) {
        // A source must be listed once: a repeat would raise expected_ again but add no slot, so
        // Missing could not reach 0.
        sources_[source].seen.assign(perSource, false);
        expected_ += perSource;
    }
}

void EntryTally::NoteFault(std::string fault) {
    if (firstFault_.empty()) {
        firstFault_ = std::move(fault);
    }
}

void EntryTally::Add(DWORD source, size_t number) {
    const auto entry = [&] {
        return "entry " + std::to_string(number) + " of source " + std::to_string(source);
    };
    const auto found = sources_.find(source);
    if (found == sources_.end() || number >= found->second.seen.size()) {
        ++foreign_;
        NoteFault(entry() + " was not expected");
        return;
    }
    Source& entries = found->second;
    if (entries.seen[number]) {
        ++doubled_;
        NoteFault(entry() + " was read twice");
        return;
    }
    entries.seen[number] = true;
    ++read_;
    // A late entry still counts as read and leaves next alone. Reading 0, 2, 1 gives one entry
    // after a gap (2, with 1 missing) and one out of order (1, after entry 2), with next staying
    // 3.
    if (number < entries.next) {
        ++outOfOrder_;
        NoteFault(entry() + " came after entry " + std::to_string(entries.next - 1));
    } else {
        if (number > entries.next && !entries.mayResume) {
            ++afterGap_;
            NoteFault(entry() + " came with " + std::to_string(number - entries.next) +
                      " missing before it");
        }
        entries.next = number + 1;
    }
    // The excuse is spent by the source's first new entry; a doubled one returns earlier and
    // leaves it.
    entries.mayResume = false;
}

void EntryTally::StartFile() noexcept {
    for (auto& [id, entries] : sources_) {
        entries.mayResume = true;
    }
}

size_t EntryTally::Next(DWORD source) const {
    const auto found = sources_.find(source);
    return found == sources_.end() ? 0 : found->second.next;
}

std::string EntryTally::Summary() const {
    std::string summary = std::to_string(Missing()) + " missing, " + std::to_string(doubled_) +
                          " doubled, " + std::to_string(outOfOrder_) + " out of order, " +
                          std::to_string(afterGap_) + " after a gap, " + std::to_string(foreign_) +
                          " foreign";
    if (!firstFault_.empty()) {
        summary += "; first: " + firstFault_;
    }
    return summary;
}
