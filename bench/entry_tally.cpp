/*
 * Reads a log file back in chunks, cuts it into lines at CR LF and hands each line's thread id and
 * number to the tally. What cannot be read as a numbered sample entry is reported as foreign
 * instead. The printing at the end turns the tally's counts into one figure and up to two failure
 * lines.
 */
#include "bench/entry_tally.h"

#include <cwchar>
#include <optional>
#include <vector>

#include "bench/figures.h"
#include "bench/sample_entry.h"
#include "tests/support/parsed_log_line.h"
#include "winutil/unique_handle.h"

namespace {

constexpr size_t kNumberDigits = 7;

// Leaves `number` alone on failure. The checks come before the conversion because wcstoul would
// accept a sign, leading blanks or trailing text; seven digits give at most 9999999, which fits
// unsigned long.
bool ReadNumber(const std::wstring& text, size_t& number) {
    if (text.size() != kNumberDigits ||
        text.find_first_not_of(L"0123456789") != std::wstring::npos) {
        return false;
    }
    number = static_cast<size_t>(std::wcstoul(text.c_str(), nullptr, 10));
    return true;
}

void TallyLine(EntryTally& tally, const std::wstring& line) {
    const std::optional<ParsedLogLine> parsed = ParseLogLine(line);
    size_t number = 0;
    if (!parsed || parsed->message != kSampleMessage || !ReadNumber(parsed->context, number)) {
        tally.AddForeign();
        return;
    }
    tally.Add(parsed->threadId, number);
}

}  // namespace

// Entry 42 becomes "0000042". From 10000000 on the text has eight digits, which ReadNumber
// refuses.
std::wstring EntryNumber(size_t number) {
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"%07zu", number);
    return text;
}

void TallyLogFile(EntryTally& tally, const std::wstring& path) {
    tally.StartFile();
    UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        tally.AddForeign();
        return;
    }
    std::vector<wchar_t> chunk(1 << 16);
    std::wstring line;
    bool first = true;
    DWORD read = 0;
    // The file is UTF-16 throughout, so a read of an even byte count ends on a code unit.
    while (::ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size() * sizeof(wchar_t)),
                      &read, nullptr) &&
           read > 0) {
        size_t i = 0;
        // Only the first chunk can hold the byte-order mark. Without one the file counts as
        // foreign once, and its first character is kept as part of the first line.
        if (first) {
            first = false;
            if (chunk[0] == 0xFEFF) {
                i = 1;
            } else {
                tally.AddForeign();
            }
        }
        for (; i < read / sizeof(wchar_t); ++i) {
            // The CR is looked for in `line`, not in the chunk, so a CR LF split between two reads
            // still ends the line. A CR or LF on its own stays in the text.
            if (chunk[i] == L'\n' && !line.empty() && line.back() == L'\r') {
                line.pop_back();
                TallyLine(tally, line);
                line.clear();
            } else {
                line.push_back(chunk[i]);
            }
        }
    }
    if (!line.empty()) {
        tally.AddForeign();  // a last line without its CR LF
    }
}

// The figure is printed even when it is 0. Foreign lines are not part of it, so they get a failure
// line of their own.
void PrintTally(const std::string& name, const EntryTally& tally) {
    PrintFigure(name + "_entries_lost", static_cast<double>(tally.Lost()), "entries");
    if (tally.Lost() != 0) {
        PrintFailure(name + ": " + std::to_string(tally.Missing()) + " entries missing, " +
                     std::to_string(tally.Doubled()) + " doubled, " +
                     std::to_string(tally.OutOfOrder()) + " out of their thread's order");
    }
    if (tally.Foreign() != 0) {
        PrintFailure(name + ": " + std::to_string(tally.Foreign()) +
                     " lines or files that are no entry of the run");
    }
}
