/*
 * Decodes a log from UTF-16LE in chunks, hands out its CR LF-ended lines and notes what is
 * malformed. ReadLogInReadsOf does the work: its loop joins bytes into code units, and the lambda
 * take checks each unit for the mark and builds the line. ReadLog and CountLogLines are built on
 * it, while ReadLogText decodes the whole file without checks.
 */
#include "tests/support/common/log_reader.h"

#include <vector>

#include "tests/support/common/file_io.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

namespace {

constexpr wchar_t kByteOrderMark = L'\xFEFF';
constexpr std::size_t kReadBytes = 65536;

}  // namespace

LogVerdicts ReadLog(const std::wstring& path,
                    const std::function<void(std::wstring_view line)>& onLine) {
    return details::ReadLogInReadsOf(kReadBytes, path, onLine);
}

size_t CountLogLines(const std::wstring& path) {
    size_t lines = 0;
    (void)ReadLog(path, [&lines](std::wstring_view) { ++lines; });
    return lines;
}

LogVerdicts details::ReadLogInReadsOf(std::size_t readBytes, const std::wstring& path,
                                      const std::function<void(std::wstring_view line)>& onLine) {
    LogVerdicts verdicts;
    // Shared every way, so the log can be read while a writer has it open.
    UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return verdicts;
    }
    verdicts.opened = true;
    // The line being built is the verdict's own field, so whatever is left at the end of the file
    // is reported as unfinished without a further step.
    std::wstring& line = verdicts.unfinishedLine;
    bool first = true;
    const auto take = [&](wchar_t unit) {
        if (first) {
            first = false;
            if (unit == kByteOrderMark) {
                return;
            }
            // Reached only when a first unit exists, so an empty file keeps byteOrderMark true.
            verdicts.byteOrderMark = false;
        } else if (unit == kByteOrderMark) {
            verdicts.secondByteOrderMark = true;
        }
        // A CR or LF on its own does not end a line and stays in its text.
        if (unit == L'\n' && !line.empty() && line.back() == L'\r') {
            line.pop_back();
            // The view points into the buffer cleared next, so onLine must copy what it wants to
            // keep.
            onLine(line);
            line.clear();
        } else {
            line.push_back(unit);
        }
    };
    int oddByte = -1;  // the first byte of a code unit that a chunk cut in two
    std::vector<unsigned char> chunk(readBytes);
    DWORD read = 0;
    while (::ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr) &&
           read > 0) {
        DWORD i = 0;
        // Reads of 3 bytes show this: FF FE 41, then 00 0D 00, then 0A 00. The 41 is held back and
        // joined with the 00 to make 'A'; CR and LF follow, and the line "A" is handed out.
        if (oddByte >= 0) {
            take(static_cast<wchar_t>(oddByte | (chunk[0] << 8)));
            oddByte = -1;
            i = 1;
        }
        for (; i + 1 < read; i += 2) {
            take(static_cast<wchar_t>(chunk[i] | (chunk[i + 1] << 8)));
        }
        if (i < read) {
            oddByte = chunk[i];
        }
    }
    // A byte still held back means that the file's last code unit is incomplete.
    verdicts.evenSize = oddByte < 0;
    return verdicts;
}

std::wstring ReadLogText(const std::wstring& path) {
    return Utf16LeToWide(ReadFileBytes(path));
}
