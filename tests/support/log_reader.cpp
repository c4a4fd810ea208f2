/*
 * Reads a whole log file into memory and splits its UTF-16 text at CR LF. Format faults become
 * nonfatal failures on the way, so the lines come back even from a faulty file.
 */
#include "tests/support/log_reader.h"

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

std::wstring ReadLogText(const std::wstring& path) {
    return Utf16LeToWide(ReadFileBytes(path));
}

std::vector<std::wstring> ReadLogLines(const std::wstring& path) {
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.size() % 2, 0u) << "odd file size";
    std::wstring text = Utf16LeToWide(bytes);
    std::vector<std::wstring> lines;
    // Returns before text[0] is looked at; an empty file gives no lines and no failure.
    if (text.empty()) {
        return lines;
    }
    EXPECT_EQ(text[0], L'\xFEFF') << "no byte-order mark";
    // The first mark has to go before the search below, which would otherwise find it as a second
    // one.
    if (text[0] == L'\xFEFF') {
        text.erase(0, 1);
    }
    EXPECT_EQ(text.find(L'\xFEFF'), std::wstring::npos) << "a second byte-order mark";
    EXPECT_TRUE(text.ends_with(L"\r\n")) << "the last line is not whole";
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(L"\r\n", start);
        // A rest without CR LF still counts as a line: "a\r\nb" gives "a" and "b".
        if (end == std::wstring::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::wstring> RotatedCopies(const TempDir& dir) {
    return FilesMatching(dir.path(), L"tool.exe.*.log");
}
