/*
 * Collects a log's lines through the callback form of ReadLog, then turns each bad verdict into a
 * nonfatal failure at the caller's line, so one read can report several faults and still return
 * its lines.
 */
#include "tests/support/gtest/log_reader.h"

#include <gtest/gtest.h>

std::vector<std::wstring> ReadLog(const std::wstring& path, CallerLine where) {
    std::vector<std::wstring> lines;
    const LogVerdicts verdicts =
        ReadLog(path, [&lines](std::wstring_view line) { lines.emplace_back(line); });
    const auto fail = [&](const char* what) {
        ADD_FAILURE_AT(where.file, where.line)
            << what << " in the log " << testing::PrintToString(path);
    };
    if (!verdicts.evenSize) {
        fail("odd file size");
    }
    if (!verdicts.byteOrderMark) {
        fail("no byte-order mark");
    }
    if (verdicts.secondByteOrderMark) {
        fail("a second byte-order mark");
    }
    // The callback has not had this rest, so "one\r\ntw" gives "one" there and "tw" here.
    if (!verdicts.unfinishedLine.empty()) {
        fail("the last line is not whole");
        lines.push_back(verdicts.unfinishedLine);
    }
    return lines;
}
