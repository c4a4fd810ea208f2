/*
 * Turns entry numbers into log contexts and a log read back into counts. TallyLogFile sends each
 * line through TallyLine, which adds its thread id and number to the caller's tally or counts it
 * as foreign. Results build up only in that tally, so several files can go into one before
 * PrintTally reports it.
 */
#include "bench/numbered_entries.h"

#include <cwchar>
#include <optional>

#include "bench/figures.h"
#include "bench/sample_entry.h"
#include "tests/support/common/log_reader.h"
#include "tests/support/common/parsed_log_line.h"

namespace {

constexpr size_t kNumberDigits = 7;

bool ReadNumber(const std::wstring& text, size_t& number) {
    // Checked before converting, since wcstoul also accepts leading blanks and a sign: "0000042"
    // gives 42, "main" is refused.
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

std::wstring EntryNumber(size_t number) {
    wchar_t text[16];
    // Seven digits is a minimum width: 10000000 would take eight, which ReadNumber refuses.
    std::swprintf(text, std::size(text), L"%07zu", number);
    return text;
}

void TallyLogFile(EntryTally& tally, const std::wstring& path) {
    tally.StartFile();
    const LogVerdicts verdicts =
        ReadLog(path, [&tally](std::wstring_view line) { TallyLine(tally, std::wstring(line)); });
    // One condition for both, so a file that fails to open adds one here, not two.
    if (!verdicts.opened || !verdicts.byteOrderMark) {
        tally.AddForeign();
    }
    if (!verdicts.unfinishedLine.empty()) {
        tally.AddForeign();
    }
}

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
