#include "logging/log_file.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <boost/algorithm/string/replace.hpp>
#include <gtest/gtest.h>

#include "logging/logger.h"
#include "logging/rotated_copy_names.h"
#include "tests/support/common/file_io.h"
#include "tests/support/common/function_in_place.h"
#include "tests/support/common/log_reader.h"
#include "tests/support/common/queue_capture.h"
#include "tests/support/common/rotated_copies.h"
#include "tests/support/common/temp_dir.h"
#include "tests/support/gtest/child_role.h"
#include "winutil/file_system.h"
#include "winutil/path_helpers.h"

namespace {

// A maximum that the four bytes of "full" exceed.
constexpr std::uint32_t kMaximum = 3;

std::wstring Long(std::wstring path) {
    AddLongPathPrefix(&path);
    return path;
}

// A file with the given content whose last-write time lies `hoursAgo` in the past.
void MakeFile(const std::wstring& path, int hoursAgo, const std::string& content = "old") {
    ASSERT_TRUE(WriteAgedFile(path, content, hoursAgo)) << ::GetLastError();
}

// `count` older copies of the log at `logPath`, copy i written i + 1 hours ago; their names,
// the youngest first.
std::vector<std::wstring> MakeOlderCopies(const std::wstring& logPath, int count) {
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(WriteOlderCopy(logPath, i + 1));
        EXPECT_FALSE(names.back().empty()) << ::GetLastError();
    }
    return names;
}

// The name of the copy that a rotation at `localTime` makes of the log at `logPath`.
std::wstring CopyName(const std::wstring& logPath, const SYSTEMTIME& localTime) {
    return GetFileNameFromPath(RotatedCopyNames(logPath).StampedPath(localTime));
}

// A name that the search for the copies of the log at `logPath` finds, with `middle` where a
// copy has its stamp: no rotated copy, yet counted as one.
std::wstring NameFittingThePattern(const std::wstring& logPath, const std::wstring& middle) {
    return boost::algorithm::replace_first_copy(
        GetFileNameFromPath(RotatedCopyNames(logPath).SearchPattern()), L"*", middle);
}

// `name` is the copy of the log at `logPath` that a rotation made between `before` and
// `after`: a copy's names differ only in their stamps, which sort as the times do.
void ExpectStampedBetween(const std::wstring& name, const std::wstring& logPath,
                          const SYSTEMTIME& before, const SYSTEMTIME& after) {
    const std::wstring earliest = CopyName(logPath, before);
    EXPECT_EQ(name.size(), earliest.size()) << testing::PrintToString(name);
    EXPECT_GE(name, earliest);
    EXPECT_LE(name, CopyName(logPath, after));
}

bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

LONGLONG SizeOf(HANDLE file) {
    LARGE_INTEGER size{};
    EXPECT_TRUE(::GetFileSizeEx(file, &size));
    return size.QuadPart;
}

void Append(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
}

class LogFileTest : public testing::Test {
  protected:
    void TearDown() override {
        // Nothing here may log: the writer thread that calls these must never queue entries.
        EXPECT_TRUE(queue_.Take().empty());
    }

    // What a rotation that renamed nothing hands back: the full log "full" itself, no copy.
    void ExpectTheFullLogKept(const UniqueFileHandle& reopened) const {
        ASSERT_TRUE(reopened);
        EXPECT_EQ(SizeOf(reopened.get()), 4);
        EXPECT_TRUE(RotatedCopies(logPath_).empty());
    }

    TempDir dir_;
    AcceptingLogger queue_;
    std::wstring logPath_ = dir_ / L"tool.exe.log";
};

TEST_F(LogFileTest, OpenCreatesTheFolderChainAndAppendsWithoutASeek) {
    const std::wstring path = dir_ / L"a\\b\\c\\tool.exe.log";
    {
        UniqueFileHandle file = OpenLogFile(path);
        ASSERT_TRUE(file);
        Append(file.get(), "first");
    }
    UniqueFileHandle file = OpenLogFile(path);
    ASSERT_TRUE(file);
    // The handle starts at offset 0; an append-only handle still writes at the end.
    Append(file.get(), "second");
    file.reset();
    EXPECT_EQ(ReadFileBytes(path), "firstsecond");
}

TEST_F(LogFileTest, OpenFailsWhenAFileStandsWhereTheFolderShouldBe) {
    ASSERT_TRUE(WriteFileBytes(dir_ / L"blocker", "x"));
    EXPECT_FALSE(OpenLogFile(dir_ / L"blocker\\sub\\tool.exe.log"));
    EXPECT_FALSE(OpenLogFile(dir_ / L"blocker\\tool.exe.log"));
}

TEST_F(LogFileTest, OpenSharesTheFileForReadWriteAndDelete) {
    UniqueFileHandle file = OpenLogFile(logPath_);
    ASSERT_TRUE(file);
    UniqueFileHandle other(::CreateFileW(logPath_.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(other);
}

// Rotates a full log in `dir` and checks that the copy carries the local time of the rotation
// and the old bytes, and that the handle given in was closed.
void CheckRotationUnderTheLocalTime(const TempDir& dir) {
    const std::wstring logPath = dir / L"tool.exe.log";
    UniqueFileHandle file = OpenLogFile(logPath);
    ASSERT_TRUE(file);
    Append(file.get(), "full");

    SYSTEMTIME before;
    ::GetLocalTime(&before);
    UniqueFileHandle reopened = RotateLogFile(std::move(file), logPath, kMaximum);
    SYSTEMTIME after;
    ::GetLocalTime(&after);

    ASSERT_TRUE(reopened);
    EXPECT_EQ(SizeOf(reopened.get()), 0);
    const auto copies = RotatedCopies(logPath);
    ASSERT_EQ(copies.size(), 1u);
    const std::wstring& name = copies[0];
    ExpectStampedBetween(name, logPath, before, after);
    EXPECT_EQ(ReadFileBytes(dir / name), "full");

    // The handle given in was closed: nothing holds the copy any more.
    EXPECT_TRUE(::DeleteFileW((dir / name).c_str()));
}

TEST_F(LogFileTest, RotateMovesTheLogAsideUnderALocalTimeStampAndReopens) {
    CheckRotationUnderTheLocalTime(dir_);
}

// In UTC, local time and UTC give the same stamp, so the rotation also runs in a zone far from
// it: Wine takes the zone from the TZ of its Unix process, so CMakeLists.txt starts this role
// with TZ set. Its argument is the zone's offset in minutes east of UTC, checked first so
// that a zone that did not take effect cannot pass for one that did.
CHILD_ROLE(RotationInZone) {
    TIME_ZONE_INFORMATION zone{};
    const DWORD kind = ::GetTimeZoneInformation(&zone);
    const LONG bias = zone.Bias + (kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0);
    const LONG expected = std::stol(argument);
    EXPECT_NE(expected, 0) << "a zone away from UTC";
    EXPECT_EQ(-bias, expected) << "the zone of this process";
    AcceptingLogger log;
    TempDir dir;
    CheckRotationUnderTheLocalTime(dir);
    EXPECT_TRUE(log.Take().empty());
    return 0;
}

struct RetentionCase {
    int earlierCopies;
    size_t copiesAfter;
};

TEST_F(LogFileTest, KeepsTheThreeNewestOnceMoreThanFourExist) {
    const RetentionCase cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 3}, {6, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.earlierCopies << " earlier copies");
        // A folder of its own for each row, so that no copy of one row counts in the next.
        const TempDir rowDir;
        const std::wstring rowLogPath = rowDir / L"tool.exe.log";
        // Copy i is i+1 hours old; copy 0 is the youngest of the earlier ones.
        const std::vector<std::wstring> earlier = MakeOlderCopies(rowLogPath, c.earlierCopies);
        MakeFile(rowLogPath, 0, "full");
        UniqueFileHandle reopened = RotateLogFile(OpenLogFile(rowLogPath), rowLogPath, kMaximum);
        ASSERT_TRUE(reopened);
        EXPECT_TRUE(Exists(rowLogPath));

        const auto copies = RotatedCopies(rowLogPath);
        EXPECT_EQ(copies.size(), c.copiesAfter);
        // Whatever was deleted, it was the oldest ones.
        for (int i = 0; i < c.earlierCopies; ++i) {
            const std::wstring& name = earlier[i];
            SCOPED_TRACE(testing::PrintToString(name));
            const bool kept = std::find(copies.begin(), copies.end(), name) != copies.end();
            const bool shouldKeep = c.copiesAfter > 3 || i < 2;
            EXPECT_EQ(kept, shouldKeep);
        }
    }
}

TEST_F(LogFileTest, AgeIsTheLastWriteTimeNotTheStampInTheName) {
    // The latest stamp on the oldest file.
    const SYSTEMTIME latest{.wYear = 2030,
                            .wMonth = 1,
                            .wDayOfWeek = 2,
                            .wDay = 1,
                            .wHour = 0,
                            .wMinute = 0,
                            .wSecond = 0,
                            .wMilliseconds = 0};
    const std::wstring latestStamped = WriteRotatedCopy(logPath_, latest, 50, "old");
    ASSERT_FALSE(latestStamped.empty()) << ::GetLastError();
    const std::vector<std::wstring> older = MakeOlderCopies(logPath_, 3);
    MakeFile(logPath_, 0, "full");
    ASSERT_TRUE(RotateLogFile(OpenLogFile(logPath_), logPath_, kMaximum));
    EXPECT_EQ(RotatedCopies(logPath_).size(), 3u);
    EXPECT_FALSE(Exists(dir_ / latestStamped));
    EXPECT_FALSE(Exists(dir_ / older[2]));
    EXPECT_TRUE(Exists(dir_ / older[0]));
}

TEST_F(LogFileTest, DirectoriesAreNeitherCountedNorDeleted) {
    const std::wstring folder = dir_ / NameFittingThePattern(logPath_, L"folder");
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    MakeOlderCopies(logPath_, 3);
    MakeFile(logPath_, 0, "full");
    ASSERT_TRUE(RotateLogFile(OpenLogFile(logPath_), logPath_, kMaximum));
    // Four files and a folder match: nothing is pruned.
    EXPECT_EQ(RotatedCopies(logPath_).size(), 4u);
    EXPECT_TRUE(DirectoryExists(folder));
}

TEST_F(LogFileTest, AnyFileThatFitsThePatternCounts) {
    const std::wstring other = dir_ / NameFittingThePattern(logPath_, L"old");
    MakeFile(other, 10);
    const std::vector<std::wstring> older = MakeOlderCopies(logPath_, 3);
    MakeFile(logPath_, 0, "full");
    ASSERT_TRUE(RotateLogFile(OpenLogFile(logPath_), logPath_, kMaximum));
    EXPECT_EQ(RotatedCopies(logPath_).size(), 3u);
    EXPECT_FALSE(Exists(other));
    EXPECT_FALSE(Exists(dir_ / older[2]));
}

TEST_F(LogFileTest, AFailedRenameLeavesTheFullFileInPlaceAndHandsItBack) {
    MakeFile(logPath_, 0, "full");
    // Another handle without delete sharing: the file cannot be moved.
    const UniqueFileHandle holder = HoldAgainstRenameAndDelete(logPath_);
    ASSERT_TRUE(holder);
    ExpectTheFullLogKept(RotateLogFile(OpenLogFile(logPath_), logPath_, kMaximum));
}

TEST_F(LogFileTest, ADeletionThatFailsLeavesTheOtherDeletionsGoing) {
    // Seven copies after the rename; the four oldest go, the youngest of them first.
    const std::vector<std::wstring> older = MakeOlderCopies(logPath_, 6);
    MakeFile(logPath_, 0, "full");
    // Open without delete sharing: this one copy cannot be deleted.
    UniqueFileHandle holder = HoldAgainstRenameAndDelete(dir_ / older[2]);
    ASSERT_TRUE(holder) << ::GetLastError();
    ASSERT_TRUE(RotateLogFile(OpenLogFile(logPath_), logPath_, kMaximum));
    holder.reset();
    EXPECT_EQ(RotatedCopies(logPath_).size(), 4u);
    EXPECT_TRUE(Exists(dir_ / older[2]));
    for (size_t i = 3; i < older.size(); ++i) {
        EXPECT_FALSE(Exists(dir_ / older[i])) << testing::PrintToString(older[i]);
    }
}

// The clock of the rotation, set by a test.
SYSTEMTIME rotationTime{};

void WINAPI FixedRotationClock(LPSYSTEMTIME time) {
    *time = rotationTime;
}

class FixedRotationClockTest : public LogFileTest {
  protected:
    const FunctionInPlace<details::RotationClock> clock_{&details::SetRotationClock,
                                                         &FixedRotationClock};
};

TEST_F(FixedRotationClockTest, ARenameNeverReplacesACopyAndALaterStampTakesTheFullLog) {
    rotationTime = kSampleRotationTime;
    const std::wstring takenName = WriteRotatedCopy(logPath_, rotationTime, 1, "earlier copy");
    ASSERT_FALSE(takenName.empty()) << ::GetLastError();
    const std::wstring taken = dir_ / takenName;
    MakeFile(logPath_, 0, "full");

    UniqueFileHandle reopened = RotateLogFile(OpenLogFile(logPath_), logPath_, kMaximum);
    ASSERT_TRUE(reopened);
    // The copy keeps its bytes; the full log stays and takes the next line.
    EXPECT_EQ(ReadFileBytes(taken), "earlier copy");
    EXPECT_EQ(SizeOf(reopened.get()), 4);
    Append(reopened.get(), "+next");

    rotationTime.wMilliseconds = 11;
    reopened = RotateLogFile(std::move(reopened), logPath_, kMaximum);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(SizeOf(reopened.get()), 0);
    EXPECT_EQ(ReadFileBytes(taken), "earlier copy");
    EXPECT_EQ(ReadFileBytes(dir_ / CopyName(logPath_, rotationTime)), "full+next");
    EXPECT_EQ(RotatedCopies(logPath_).size(), 2u);
}

TEST_F(FixedRotationClockTest, ALogThatAnotherRotationMovedAsideIsNotRenamedAgain) {
    MakeFile(logPath_, 0, "full");
    // Both handles saw the full file; the first rotation moves it aside and starts a fresh
    // log, into which another line goes before the second handle's rotation runs.
    UniqueFileHandle first = OpenLogFile(logPath_);
    UniqueFileHandle second = OpenLogFile(logPath_);
    ASSERT_TRUE(first && second);
    rotationTime = kSampleRotationTime;
    const std::wstring firstCopy = CopyName(logPath_, rotationTime);
    UniqueFileHandle fresh = RotateLogFile(std::move(first), logPath_, kMaximum);
    ASSERT_TRUE(fresh);
    Append(fresh.get(), "ok");
    fresh.reset();

    rotationTime.wMilliseconds = 11;
    UniqueFileHandle reopened = RotateLogFile(std::move(second), logPath_, kMaximum);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(SizeOf(reopened.get()), 2);
    EXPECT_EQ(RotatedCopies(logPath_), std::vector<std::wstring>{firstCopy});
    EXPECT_EQ(ReadFileBytes(dir_ / firstCopy), "full");
    EXPECT_EQ(ReadFileBytes(logPath_), "ok");
}

TEST_F(LogFileTest, ALogAtTheMaximumOrBelowIsNotRenamed) {
    for (const std::uint32_t maximum : {4u, 5u}) {
        SCOPED_TRACE(testing::Message() << "maximum " << maximum);
        MakeFile(logPath_, 0, "full");
        ExpectTheFullLogKept(RotateLogFile(OpenLogFile(logPath_), logPath_, maximum));
    }
}

// Pruning belongs to a rotation: a log that the writer does not rotate leaves the copies alone,
// even when more than four lie beside it.
TEST_F(LogFileTest, ALineIntoALogAtTheMaximumLeavesTheCopiesAlone) {
    MakeOlderCopies(logPath_, 5);
    const std::string atTheMaximum = "\xFF\xFE" + WideToUtf16Le(L"full\r\n");
    MakeFile(logPath_, 0, atTheMaximum);
    AppendLogLine(L"next\r\n", logPath_, static_cast<std::uint32_t>(atTheMaximum.size()));
    EXPECT_EQ(RotatedCopies(logPath_).size(), 5u);
    EXPECT_EQ(ReadFileBytes(logPath_), atTheMaximum + WideToUtf16Le(L"next\r\n"));
}

TEST_F(LogFileTest, AFailedReopenStillPrunes) {
    const std::vector<std::wstring> older = MakeOlderCopies(logPath_, 5);
    MakeFile(logPath_, 0, "full");
    // Held without any sharing: neither the rename nor the reopen can get at the file.
    UniqueFileHandle holder(
        ::CreateFileW(logPath_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    EXPECT_FALSE(RotateLogFile(UniqueFileHandle(), logPath_, kMaximum));
    EXPECT_EQ(RotatedCopies(logPath_).size(), 3u);
    EXPECT_FALSE(Exists(dir_ / older[4]));
    EXPECT_TRUE(Exists(dir_ / older[0]));
}

TEST_F(LogFileTest, ABareLogNameRotatesAndPrunesInTheCurrentFolder) {
    wchar_t previous[MAX_PATH];
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(dir_.Path().c_str()));
    const std::wstring logPath = dir_ / L"Emergency.log";
    const std::vector<std::wstring> older = MakeOlderCopies(logPath, 4);
    MakeFile(logPath, 0, "full");
    SYSTEMTIME before;
    ::GetLocalTime(&before);
    UniqueFileHandle reopened =
        RotateLogFile(OpenLogFile(L"Emergency.log"), L"Emergency.log", kMaximum);
    SYSTEMTIME after;
    ::GetLocalTime(&after);
    ::SetCurrentDirectoryW(previous);

    ASSERT_TRUE(reopened);
    const auto copies = RotatedCopies(logPath);
    ASSERT_EQ(copies.size(), 3u);
    std::vector<std::wstring> made;
    std::copy_if(copies.begin(), copies.end(), std::back_inserter(made),
                 [&older](const std::wstring& name) {
                     return std::find(older.begin(), older.end(), name) == older.end();
                 });
    ASSERT_EQ(made.size(), 1u) << testing::PrintToString(copies);
    ExpectStampedBetween(made[0], L"Emergency.log", before, after);
    EXPECT_TRUE(Exists(logPath));
}

TEST_F(LogFileTest, ALogPathBeyondTheClassicLimitOpensRotatesAndPrunes) {
    std::wstring folder = dir_.Path();
    while (folder.size() < 300) {
        folder += L"\\a_rather_long_folder_name";
    }
    const std::wstring path = folder + L"\\tool.exe.log";
    {
        UniqueFileHandle file = OpenLogFile(path);
        ASSERT_TRUE(file);
        Append(file.get(), "full");
    }
    const std::vector<std::wstring> older = MakeOlderCopies(path, 4);
    UniqueFileHandle reopened = RotateLogFile(OpenLogFile(path), path, kMaximum);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(SizeOf(reopened.get()), 0);
    EXPECT_EQ(RotatedCopies(path).size(), 3u);
    EXPECT_FALSE(Exists(folder + L"\\" + older[3]));
}

}  // namespace

namespace {

// The handles this process has open, or 0 where the system does not say: Wine's
// GetProcessHandleCount reports none. (Its handle table, read through NtQuerySystemInformation,
// crashed Wine's server while other processes came and went under ctest -j 45, and every
// later test of the run hung; so under Wine the heap figure below alone tells.)
DWORD OpenHandleCount() {
    DWORD count = 0;
    return ::GetProcessHandleCount(::GetCurrentProcess(), &count) ? count : 0;
}

// The bytes of the process heap in use. A search that is never closed keeps its buffer
// there, on Windows with its handle, under Wine alone: Wine closes the search's own handle once
// the enumeration has reached its end.
SIZE_T BusyHeapBytes() {
    const HANDLE heap = ::GetProcessHeap();
    SIZE_T busy = 0;
    if (!::HeapLock(heap)) {
        ADD_FAILURE() << "HeapLock failed with " << ::GetLastError();
        return 0;
    }
    PROCESS_HEAP_ENTRY entry{};
    while (::HeapWalk(heap, &entry)) {
        if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) {
            busy += entry.cbData;
        }
    }
    ::HeapUnlock(heap);
    return busy;
}

TEST_F(LogFileTest, RotationsWithPruningLeaveNoSearchOpen) {
    // One round first, which leaves the three copies kept: whatever a first call sets up for
    // good (a loaded library's handles) is counted in both figures.
    MakeOlderCopies(logPath_, 4);
    MakeFile(logPath_, 0, "full");
    ASSERT_TRUE(RotateLogFile(OpenLogFile(logPath_), logPath_, kMaximum));
    constexpr int kRounds = 200;
    const DWORD handlesBefore = OpenHandleCount();
    const SIZE_T heapBefore = BusyHeapBytes();
    for (int round = 0; round < kRounds; ++round) {
        // Two older copies more each round: with the three kept and the new one, six match
        // the pattern, so each rotation prunes.
        WriteOlderCopy(logPath_, 100 + 2 * round);
        WriteOlderCopy(logPath_, 101 + 2 * round);
        MakeFile(logPath_, 0, "full");
        ASSERT_TRUE(RotateLogFile(OpenLogFile(logPath_), logPath_, kMaximum));
        ASSERT_EQ(RotatedCopies(logPath_).size(), 3u);
    }
    const DWORD handlesAfter = OpenHandleCount();
    const SIZE_T heapAfter = BusyHeapBytes();
    // A round that leaks one handle grows the count by 200.
    if (handlesBefore != 0) {
        EXPECT_LT(handlesAfter, handlesBefore + kRounds / 2) << handlesBefore << " before";
    }
    // A search's buffer takes kilobytes; 200 of them, far more than this.
    EXPECT_LT(heapAfter, heapBefore + 256 * 1024) << heapBefore << " before";
}

// A maximum that no log of these tests reaches.
constexpr std::uint32_t kNoRotationHere = 0xFFFFFFFF;

// The last bytes of `bytes`, enough to show where a log's end went wrong.
std::string Tail(const std::string& bytes) {
    return bytes.substr(bytes.size() > 24 ? bytes.size() - 24 : 0);
}

TEST_F(LogFileTest, AFirstLineAfterATornLastLineStartsOnALineOfItsOwn) {
    const std::string mark = "\xFF\xFE";
    const std::string zero(1, '\0');
    const std::string next = WideToUtf16Le(L"next\r\n");
    const std::string breakThenNext = WideToUtf16Le(L"\r\nnext\r\n");
    // A torn log of odd length at the size limit: the mark, a line, units of 'a' and one byte.
    std::string atTheLimit = mark + WideToUtf16Le(L"one\r\n");
    atTheLimit +=
        WideToUtf16Le(std::wstring((kDefaultMaxLogFileSize - 1 - atTheLimit.size()) / 2, L'a')) +
        "b";
    ASSERT_EQ(atTheLimit.size(), kDefaultMaxLogFileSize - 1);
    struct Case {
        const char* name;
        std::string before;
        std::string appended;  // behind `before`, once "next\r\n" is appended
        // Held by another program that shares writing and deletion but not reading.
        bool unreadable = false;
        std::uint32_t maximum = kNoRotationHere;
    };
    const Case cases[] = {
        {.name = "torn", .before = mark + WideToUtf16Le(L"one\r\ntw"), .appended = breakThenNext},
        {.name = "torn after its CR",
         .before = mark + WideToUtf16Le(L"one\r"),
         .appended = breakThenNext},
        {.name = "whole", .before = mark + WideToUtf16Le(L"one\r\n"), .appended = next},
        {.name = "the mark alone", .before = mark, .appended = next},
        {.name = "empty", .before = "", .appended = mark + next},
        // Odd lengths: one zero byte completes the unit that was cut, so that a UTF-16
        // reader sees the line break and the line.
        {.name = "torn and one byte",
         .before = mark + WideToUtf16Le(L"one\r\ntorn") + "x",
         .appended = zero + breakThenNext},
        {.name = "half of a CR",
         .before = mark + WideToUtf16Le(L"one") + "\r",
         .appended = zero + breakThenNext},
        {.name = "the mark and one byte", .before = mark + "x", .appended = zero + breakThenNext},
        {.name = "one byte", .before = "\xFF", .appended = zero + breakThenNext},
        {.name = "three bytes",
         .before = std::string("\r\0\n", 3),
         .appended = zero + breakThenNext},
        {.name = "odd at the size limit",
         .before = atTheLimit,
         .appended = zero + breakThenNext,
         .maximum = kDefaultMaxLogFileSize},
        // An end that cannot be read is taken as whole: no blank line in a sound log.
        {.name = "whole and unreadable",
         .before = mark + WideToUtf16Le(L"one\r\n"),
         .appended = next,
         .unreadable = true},
        // Its length alone shows an odd log torn.
        {.name = "odd and unreadable",
         .before = mark + WideToUtf16Le(L"one\r\nt") + "x",
         .appended = zero + breakThenNext,
         .unreadable = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A log of its own for each row: its end is read before the process's first line.
        const TempDir rowDir;
        const std::wstring rowLogPath = rowDir / L"tool.exe.log";
        ASSERT_TRUE(WriteFileBytes(rowLogPath, c.before));
        UniqueFileHandle holder;
        if (c.unreadable) {
            holder.reset(::CreateFileW(rowLogPath.c_str(), GENERIC_READ,
                                       FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
            ASSERT_TRUE(holder) << ::GetLastError();
        }
        AppendLogLine(L"next\r\n", rowLogPath, c.maximum);
        holder.reset();
        const std::string after = ReadFileBytes(rowLogPath);
        EXPECT_TRUE(after == c.before + c.appended)
            << after.size() << " bytes ending in " << testing::PrintToString(Tail(after))
            << ", not " << (c.before + c.appended).size() << " ending in "
            << testing::PrintToString(Tail(c.before + c.appended));
    }
}

// The next write into the log is cut short: it writes its first kShortWriteBytes, an even
// count so that only what this process knows of its own write tells the log torn, and
// returns `shortWriteResult`.
constexpr DWORD kShortWriteBytes = 4;
std::atomic<bool> cutNextWrite{false};
BOOL shortWriteResult = TRUE;

BOOL WINAPI CutNextWriteShort(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written,
                              LPOVERLAPPED overlapped) {
    if (!cutNextWrite.exchange(false)) {
        return ::WriteFile(file, data, bytes, written, overlapped);
    }
    ::WriteFile(file, data, std::min(bytes, kShortWriteBytes), written, overlapped);
    return shortWriteResult;
}

TEST_F(LogFileTest, AfterAShortWriteOfItsOwnTheNextLineStartsOnALineOfItsOwn) {
    const FunctionInPlace<details::LogWriteFunction> write(&details::SetLogWriteFunction,
                                                           &CutNextWriteShort);
    // A write that says it wrote less, and one that fails after it wrote part.
    for (const BOOL result : {TRUE, FALSE}) {
        SCOPED_TRACE(testing::Message() << "the short write returns " << result);
        const TempDir rowDir;
        const std::wstring rowLogPath = rowDir / L"tool.exe.log";
        AppendLogLine(L"one\r\n", rowLogPath, kNoRotationHere);
        shortWriteResult = result;
        cutNextWrite = true;
        AppendLogLine(L"four\r\n", rowLogPath, kNoRotationHere);
        EXPECT_FALSE(cutNextWrite) << "the line was not written through the seam";
        AppendLogLine(L"next\r\n", rowLogPath, kNoRotationHere);
        EXPECT_EQ(ReadFileBytes(rowLogPath), "\xFF\xFE" + WideToUtf16Le(L"one\r\nfo\r\nnext\r\n"));
    }
}

}  // namespace
