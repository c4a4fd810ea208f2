#include "logging/rotated_copy_names.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/common/log_reader.h"
#include "tests/support/common/rotated_copies.h"

namespace {

// The day of the week plays no part in a stamp.
TEST(FormatRotationTimestamp, PadsEveryFieldWithHyphensBetweenTimeFields) {
    EXPECT_EQ(details::FormatRotationTimestamp(kSampleRotationTime), L"2024-03-05 07-08-09-010");
    const SYSTEMTIME latest{.wYear = 9999,
                            .wMonth = 12,
                            .wDayOfWeek = 6,
                            .wDay = 31,
                            .wHour = 23,
                            .wMinute = 59,
                            .wSecond = 59,
                            .wMilliseconds = 999};
    EXPECT_EQ(details::FormatRotationTimestamp(latest), L"9999-12-31 23-59-59-999");
}

TEST(RotatedCopyNames, TheCopyAndItsSearchPatternShareTheLogsStemAndExtension) {
    const struct {
        const wchar_t* logPath;
        const wchar_t* stampedPath;
        const wchar_t* searchPattern;
    } cases[] = {
        {L"C:\\Tools\\tool.exe.log", L"C:\\Tools\\tool.exe.2024-03-05 07-08-09-010.log",
         L"C:\\Tools\\tool.exe.*.log"},
        // No folder: the copy lies in the current one, as the log does.
        {L"Emergency.log", L"Emergency.2024-03-05 07-08-09-010.log", L"Emergency.*.log"},
        // The log's own extension, in the pattern as in the copy's name.
        {L"C:\\Logs\\run.txt", L"C:\\Logs\\run.2024-03-05 07-08-09-010.txt",
         L"C:\\Logs\\run.*.txt"},
        // A dot in a folder's name is no extension.
        {L"C:\\v1.2\\tool.exe.log", L"C:\\v1.2\\tool.exe.2024-03-05 07-08-09-010.log",
         L"C:\\v1.2\\tool.exe.*.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.logPath)));
        const RotatedCopyNames names(c.logPath);
        EXPECT_EQ(names.StampedPath(kSampleRotationTime), c.stampedPath);
        EXPECT_EQ(names.SearchPattern(), c.searchPattern);
    }
}

}  // namespace
