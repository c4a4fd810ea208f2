// The benchmark's numbered entries, and its logs read back (tests/support/common/log_reader.h)
// into the tally of lost entries (tests/support/common/entry_tally.h). Every entry that is
// tallied carries its number in its context, seven digits from 0000000 up, and the logger's
// thread id field tells whose it is; the numbers of one thread were submitted in rising order.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/common/entry_tally.h"

// The context of entry `number`: seven digits fit the short-string buffer of std::wstring, as
// the context "main" does, so a numbered entry costs the memory of the sample entry.
std::wstring EntryNumber(size_t number);

// Every line of one log file, in the order of the file, into `tally`, whose sources are the
// submitting threads' ids; files are read oldest first. Lines that are no tallied entry
// (another shape, another message, no number), a file that does not begin with its byte-order
// mark, a last line without its CR LF and a file that cannot be read count as foreign.
void TallyLogFile(EntryTally& tally, const std::wstring& path);

// Prints `<name>_entries_lost`, and a FAILED line for entries lost or foreign lines.
void PrintTally(const std::string& name, const EntryTally& tally);
