#include "tests/support/gtest/log_reader.h"

#include <gtest/gtest.h>

std::vector<std::wstring> ReadLogLines(const std::wstring& path) {
    std::vector<std::wstring> lines;
    const LogVerdicts verdicts =
        ReadLog(path, [&lines](std::wstring_view line) { lines.emplace_back(line); });
    EXPECT_TRUE(verdicts.evenSize) << "odd file size";
    EXPECT_TRUE(verdicts.byteOrderMark) << "no byte-order mark";
    EXPECT_FALSE(verdicts.secondByteOrderMark) << "a second byte-order mark";
    EXPECT_TRUE(verdicts.unfinishedLine.empty()) << "the last line is not whole";
    if (!verdicts.unfinishedLine.empty()) {
        lines.push_back(verdicts.unfinishedLine);
    }
    return lines;
}
