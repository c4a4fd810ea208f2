/*
 * Tests reading logs back and finding their rotated copies, on real files in a temporary folder.
 * The callback form of ReadLog is checked for its lines and verdicts over a table of file contents
 * and read sizes, and the GoogleTest form for where it reports its failures. The last test checks
 * which copies RotatedCopies lists and in what order.
 */
#include "tests/support/common/log_reader.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/common/file_io.h"
#include "tests/support/common/rotated_copies.h"
#include "tests/support/common/temp_dir.h"
#include "tests/support/gtest/log_reader.h"

namespace {

// What one read gave: the lines handed to the callback, and the verdicts returned after the last
// of them.
struct Read {
    std::vector<std::wstring> lines;
    LogVerdicts verdicts;
};

// Read back by ReadLog, or in reads of `readBytes` when given.
Read ReadBack(const std::wstring& path, std::optional<std::size_t> readBytes = std::nullopt) {
    Read read;
    // Copies each view into a string of its own, since the lines are compared only after the read
    // is over.
    const auto onLine = [&read](std::wstring_view line) { read.lines.emplace_back(line); };
    read.verdicts =
        readBytes ? details::ReadLogInReadsOf(*readBytes, path, onLine) : ReadLog(path, onLine);
    return read;
}

TEST(ReadLog, HandsOutTheWholeLinesAndSaysWhatIsWrongWithTheFile) {
    // Longer than one read of the reader, so that a line and a CR LF cross its chunks.
    const std::wstring longLine(40000, L'x');
    // The defaults describe a sound log, so a case names only the verdicts in which it differs.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::wstring> lines;
        bool byteOrderMark = true;
        bool secondByteOrderMark = false;
        std::wstring unfinishedLine = {};
        bool evenSize = true;
    };
    // The empty file keeps the defaults: it is expected to pass as sound, with no mark reported as
    // absent. A second mark stays in its line as text, and an unfinished rest is kept out of the
    // lines.
    const Case cases[] = {
        {.name = "empty", .bytes = "", .lines = {}},
        {.name = "sound",
         .bytes = WideToUtf16Le(L"\xFEFFone\r\ntwo\r\n"),
         .lines = {L"one", L"two"}},
        {.name = "long lines",
         .bytes = WideToUtf16Le(L"\xFEFF" + longLine + L"\r\n" + longLine + L"\r\n"),
         .lines = {longLine, longLine}},
        {.name = "lone CR and LF kept",
         .bytes = WideToUtf16Le(L"\xFEFF"
                                L"a\rb\nc\r\r\n"),
         .lines = {L"a\rb\nc\r"}},
        {.name = "no mark",
         .bytes = WideToUtf16Le(L"one\r\n"),
         .lines = {L"one"},
         .byteOrderMark = false},
        {.name = "a second mark",
         .bytes = WideToUtf16Le(L"\xFEFFone\r\n\xFEFFtwo\r\n"),
         .lines = {L"one", L"\xFEFFtwo"},
         .secondByteOrderMark = true},
        {.name = "unfinished last line",
         .bytes = WideToUtf16Le(L"\xFEFFone\r\ntw"),
         .lines = {L"one"},
         .unfinishedLine = L"tw"},
        {.name = "odd size",
         .bytes = WideToUtf16Le(L"\xFEFFone\r\n") + "x",
         .lines = {L"one"},
         .evenSize = false},
    };
    // ReadLog's own reads, which cut a code unit in two only where the file ends, and reads of
    // odd sizes, as a read of a log being written may return: each but the last ends in the
    // middle of a code unit, whose first byte the next read completes.
    const std::optional<std::size_t> readSizes[] = {std::nullopt, 1, 3, 4097};
    const TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = dir / L"tool.exe.log";
        // Each case writes to the same path, so a failed write ends the test here; otherwise the
        // reads below could check the bytes of the case before.
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        // The verdicts and lines must not depend on how the bytes are cut up, so each read size is
        // held to the same expectations.
        for (const std::optional<std::size_t>& readBytes : readSizes) {
            SCOPED_TRACE(readBytes ? "reads of " + std::to_string(*readBytes) + " bytes"
                                   : std::string("ReadLog's reads"));
            const Read read = ReadBack(path, readBytes);
            EXPECT_TRUE(read.verdicts.opened);
            EXPECT_EQ(read.lines, c.lines);
            EXPECT_EQ(read.verdicts.byteOrderMark, c.byteOrderMark);
            EXPECT_EQ(read.verdicts.secondByteOrderMark, c.secondByteOrderMark);
            EXPECT_EQ(read.verdicts.unfinishedLine, c.unfinishedLine);
            EXPECT_EQ(read.verdicts.evenSize, c.evenSize);
            // Any one of the four faults is enough to make Sound() false: "unfinished last line"
            // has its mark and an even size, yet is not sound.
            const bool sound =
                c.byteOrderMark && !c.secondByteOrderMark && c.unfinishedLine.empty() && c.evenSize;
            EXPECT_EQ(read.verdicts.Sound(), sound);
        }
    }
    // A missing file has no lines, just like an empty one; `opened` is what tells the two apart.
    const Read missing = ReadBack(dir / L"missing.log");
    EXPECT_FALSE(missing.verdicts.opened);
    EXPECT_TRUE(missing.lines.empty());
}

// One fault of the log's format must read as the place of each test that read the log.
TEST(ReadLog, FailsTheTestAtTheLineThatReadsTheLog) {
    const TempDir dir;
    const std::wstring path = dir / L"tool.exe.log";
    // Two faults in one file: no mark at the start and no CR LF at the end. Its 7 code units make
    // 14 bytes, so the size is even and adds no third failure.
    ASSERT_TRUE(WriteFileBytes(path, WideToUtf16Le(L"one\r\ntw")));
    testing::TestPartResultArray failures;
    int line = 0;
    std::vector<std::wstring> lines;
    {
        // Catches the failures of this thread in `failures` instead of failing the test. It must
        // be gone before the checks below, or their own failures would be caught as well.
        const testing::ScopedFakeTestPartResultReporter reporter(&failures);
        // Has to stay directly above the call: the default `where` of ReadLog is the line of the
        // call, which this computes.
        line = __LINE__ + 1;
        lines = ReadLog(path);
    }
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"one", L"tw"}));
    // In the order in which ReadLog checks its verdicts, since failure i is compared with fault i.
    const char* const faults[] = {"no byte-order mark", "the last line is not whole"};
    // Ends the test on any other count, because GetTestPartResult aborts the program on an index
    // out of range.
    ASSERT_EQ(failures.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const testing::TestPartResult& failure = failures.GetTestPartResult(i);
        EXPECT_STREQ(failure.file_name(), __FILE__);
        EXPECT_EQ(failure.line_number(), line);
        EXPECT_NE(std::string(failure.message()).find(faults[i]), std::string::npos)
            << failure.message();
    }
}

// Two logs share one folder, so their copies can be told apart only by the log's name.
TEST(RotatedCopies, ListsTheCopiesOfTheNamedLogOnlyOldestFirst) {
    const TempDir dir;
    const std::wstring benchLog = dir / L"bench.exe.log";
    const std::wstring toolLog = dir / L"tool.exe.log";
    // The bench log itself exists and must not be listed among its copies; the tool log is not
    // written here, and its copy must be found all the same.
    ASSERT_TRUE(WriteFileBytes(benchLog, "x"));
    const std::wstring benchLater = WriteRotatedCopy(benchLog, kSampleRotationTime, 1, "x");
    // Written after the later copy, so a list in order of creation would fail the comparison
    // below.
    const std::wstring benchEarlier = WriteOlderCopy(benchLog, 2);
    // Has the same time and number as the first bench copy, which leaves the log's name as the
    // difference.
    const std::wstring toolCopy = WriteRotatedCopy(toolLog, kSampleRotationTime, 1, "x");
    ASSERT_FALSE(benchLater.empty() || benchEarlier.empty() || toolCopy.empty());
    EXPECT_EQ(RotatedCopies(benchLog), (std::vector<std::wstring>{benchEarlier, benchLater}));
    EXPECT_EQ(RotatedCopies(toolLog), std::vector<std::wstring>{toolCopy});
}

}  // namespace
