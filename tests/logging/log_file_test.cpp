#include "logging/log_file.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_role.h"
#include "tests/support/function_in_place.h"
#include "tests/support/queue_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "winutil/file_system.h"
#include "winutil/file_time.h"
#include "winutil/path_helpers.h"

namespace {

// A maximum that the four bytes of "full" exceed.
constexpr std::uint32_t kFullerThan = 3;

std::wstring Long(std::wstring path) {
    AddLongPathPrefix(&path);
    return path;
}

// A file with the given content whose last-write time lies `hoursAgo` in the past.
void MakeFile(const std::wstring& path, int hoursAgo, const std::string& content = "old") {
    ASSERT_TRUE(WriteAgedFile(path, content, hoursAgo)) << ::GetLastError();
}

// `count` older copies <stem>.copy<i>.log in `folder`, copy i written i + 1 hours ago.
void MakeCopies(const std::wstring& folder, int count, const std::wstring& stem = L"tool.exe") {
    for (int i = 0; i < count; ++i) {
        MakeFile(folder + L"\\" + stem + L".copy" + std::to_wstring(i) + L".log", i + 1);
    }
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
        EXPECT_TRUE(log_.Take().empty());
    }

    // What a rotation that renamed nothing hands back: the full log "full" itself, no copy.
    void ExpectTheFullLogKept(const UniqueFileHandle& reopened) const {
        ASSERT_TRUE(reopened);
        EXPECT_EQ(SizeOf(reopened.get()), 4);
        EXPECT_TRUE(FilesMatching(dir_.Path(), L"tool.exe.*.log").empty());
    }

    TempDir dir_;
    AcceptingLogger log_;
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

TEST(FormatRotationTimestamp, PadsEveryFieldWithHyphensBetweenTimeFields) {
    SYSTEMTIME time{};
    time.wYear = 2024;
    time.wMonth = 3;
    time.wDay = 5;
    time.wHour = 7;
    time.wMinute = 8;
    time.wSecond = 9;
    time.wMilliseconds = 10;
    time.wDayOfWeek = 2;
    EXPECT_EQ(details::FormatRotationTimestamp(time), L"2024-03-05 07-08-09-010");
    time = {9999, 12, 6, 31, 23, 59, 59, 999};
    EXPECT_EQ(details::FormatRotationTimestamp(time), L"9999-12-31 23-59-59-999");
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
    UniqueFileHandle reopened = RotateLogFile(std::move(file), logPath, kFullerThan);
    SYSTEMTIME after;
    ::GetLocalTime(&after);

    ASSERT_TRUE(reopened);
    EXPECT_EQ(SizeOf(reopened.get()), 0);
    const auto copies = FilesMatching(dir.Path(), L"tool.exe.*.log");
    ASSERT_EQ(copies.size(), 1u);
    const std::wstring& name = copies[0];
    ASSERT_EQ(name.size(), std::wstring(L"tool.exe.").size() + 23 + 4);
    const std::wstring stamp = name.substr(9, 23);
    EXPECT_GE(stamp, details::FormatRotationTimestamp(before));
    EXPECT_LE(stamp, details::FormatRotationTimestamp(after));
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
        for (int i = 0; i < c.earlierCopies; ++i) {
            MakeFile(rowDir / (L"tool.exe.2020-01-01 00-00-0" + std::to_wstring(i) + L"-000.log"),
                     i + 1);
        }
        MakeFile(rowLogPath, 0, "full");
        UniqueFileHandle reopened = RotateLogFile(OpenLogFile(rowLogPath), rowLogPath, kFullerThan);
        ASSERT_TRUE(reopened);
        EXPECT_TRUE(Exists(rowLogPath));

        const auto copies = FilesMatching(rowDir.Path(), L"tool.exe.*.log");
        EXPECT_EQ(copies.size(), c.copiesAfter);
        // Whatever was deleted, it was the oldest ones.
        for (int i = 0; i < c.earlierCopies; ++i) {
            const std::wstring name =
                L"tool.exe.2020-01-01 00-00-0" + std::to_wstring(i) + L"-000.log";
            SCOPED_TRACE(testing::PrintToString(name));
            const bool kept = std::find(copies.begin(), copies.end(), name) != copies.end();
            const bool shouldKeep = c.copiesAfter > 3 || i < 2;
            EXPECT_EQ(kept, shouldKeep);
        }
    }
}

TEST_F(LogFileTest, AgeIsTheLastWriteTimeNotTheStampInTheName) {
    MakeFile(dir_ / L"tool.exe.2030-01-01 00-00-00-000.log", 50);  // latest name, oldest file
    MakeFile(dir_ / L"tool.exe.2020-01-01 00-00-01-000.log", 1);
    MakeFile(dir_ / L"tool.exe.2020-01-01 00-00-02-000.log", 2);
    MakeFile(dir_ / L"tool.exe.2020-01-01 00-00-03-000.log", 3);
    MakeFile(logPath_, 0, "full");
    ASSERT_TRUE(RotateLogFile(OpenLogFile(logPath_), logPath_, kFullerThan));
    const auto copies = FilesMatching(dir_.Path(), L"tool.exe.*.log");
    EXPECT_EQ(copies.size(), 3u);
    EXPECT_FALSE(Exists(dir_ / L"tool.exe.2030-01-01 00-00-00-000.log"));
    EXPECT_FALSE(Exists(dir_ / L"tool.exe.2020-01-01 00-00-03-000.log"));
    EXPECT_TRUE(Exists(dir_ / L"tool.exe.2020-01-01 00-00-01-000.log"));
}

TEST_F(LogFileTest, DirectoriesAreNeitherCountedNorDeleted) {
    ASSERT_TRUE(::CreateDirectoryW((dir_ / L"tool.exe.folder.log").c_str(), nullptr));
    MakeCopies(dir_.Path(), 3);
    MakeFile(logPath_, 0, "full");
    ASSERT_TRUE(RotateLogFile(OpenLogFile(logPath_), logPath_, kFullerThan));
    // Four files and a folder match: nothing is pruned.
    EXPECT_EQ(FilesMatching(dir_.Path(), L"tool.exe.*.log").size(), 4u);
    EXPECT_TRUE(DirectoryExists(dir_ / L"tool.exe.folder.log"));
}

TEST_F(LogFileTest, AnyFileThatFitsThePatternCounts) {
    MakeFile(dir_ / L"tool.exe.old.log", 10);
    MakeCopies(dir_.Path(), 3);
    MakeFile(logPath_, 0, "full");
    ASSERT_TRUE(RotateLogFile(OpenLogFile(logPath_), logPath_, kFullerThan));
    EXPECT_EQ(FilesMatching(dir_.Path(), L"tool.exe.*.log").size(), 3u);
    EXPECT_FALSE(Exists(dir_ / L"tool.exe.old.log"));
    EXPECT_FALSE(Exists(dir_ / L"tool.exe.copy2.log"));
}

TEST_F(LogFileTest, AFailedRenameLeavesTheFullFileInPlaceAndHandsItBack) {
    MakeFile(logPath_, 0, "full");
    // Another handle without delete sharing: the file cannot be moved.
    const UniqueFileHandle holder = HoldAgainstRenameAndDelete(logPath_);
    ASSERT_TRUE(holder);
    ExpectTheFullLogKept(RotateLogFile(OpenLogFile(logPath_), logPath_, kFullerThan));
}

TEST_F(LogFileTest, ADeletionThatFailsLeavesTheOtherDeletionsGoing) {
    // Seven copies after the rename; the four oldest go, the youngest of them first.
    MakeCopies(dir_.Path(), 6);
    MakeFile(logPath_, 0, "full");
    // Open without delete sharing: this one copy cannot be deleted.
    UniqueFileHandle holder = HoldAgainstRenameAndDelete(dir_ / L"tool.exe.copy2.log");
    ASSERT_TRUE(holder) << ::GetLastError();
    ASSERT_TRUE(RotateLogFile(OpenLogFile(logPath_), logPath_, kFullerThan));
    holder.reset();
    const auto copies = FilesMatching(dir_.Path(), L"tool.exe.*.log");
    EXPECT_EQ(copies.size(), 4u);
    EXPECT_TRUE(Exists(dir_ / L"tool.exe.copy2.log"));
    for (const wchar_t* gone :
         {L"tool.exe.copy3.log", L"tool.exe.copy4.log", L"tool.exe.copy5.log"}) {
        EXPECT_FALSE(Exists(dir_ / gone)) << testing::PrintToString(std::wstring(gone));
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
    rotationTime = {2024, 3, 2, 5, 7, 8, 9, 10};
    const std::wstring taken = dir_ / L"tool.exe.2024-03-05 07-08-09-010.log";
    MakeFile(taken, 1, "earlier copy");
    MakeFile(logPath_, 0, "full");

    UniqueFileHandle reopened = RotateLogFile(OpenLogFile(logPath_), logPath_, kFullerThan);
    ASSERT_TRUE(reopened);
    // The copy keeps its bytes; the full log stays and takes the next line.
    EXPECT_EQ(ReadFileBytes(taken), "earlier copy");
    EXPECT_EQ(SizeOf(reopened.get()), 4);
    Append(reopened.get(), "+next");

    rotationTime.wMilliseconds = 11;
    reopened = RotateLogFile(std::move(reopened), logPath_, kFullerThan);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(SizeOf(reopened.get()), 0);
    EXPECT_EQ(ReadFileBytes(taken), "earlier copy");
    EXPECT_EQ(ReadFileBytes(dir_ / L"tool.exe.2024-03-05 07-08-09-011.log"), "full+next");
    EXPECT_EQ(FilesMatching(dir_.Path(), L"tool.exe.*.log").size(), 2u);
}

TEST_F(FixedRotationClockTest, ALogThatAnotherRotationMovedAsideIsNotRenamedAgain) {
    MakeFile(logPath_, 0, "full");
    // Both handles saw the full file; the first rotation moves it aside and starts a fresh
    // log, into which another line goes before the second handle's rotation runs.
    UniqueFileHandle first = OpenLogFile(logPath_);
    UniqueFileHandle second = OpenLogFile(logPath_);
    ASSERT_TRUE(first && second);
    rotationTime = {2024, 3, 2, 5, 7, 8, 9, 10};
    UniqueFileHandle fresh = RotateLogFile(std::move(first), logPath_, kFullerThan);
    ASSERT_TRUE(fresh);
    Append(fresh.get(), "ok");
    fresh.reset();

    rotationTime.wMilliseconds = 11;
    UniqueFileHandle reopened = RotateLogFile(std::move(second), logPath_, kFullerThan);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(SizeOf(reopened.get()), 2);
    EXPECT_EQ(FilesMatching(dir_.Path(), L"tool.exe.*.log"),
              std::vector<std::wstring>{L"tool.exe.2024-03-05 07-08-09-010.log"});
    EXPECT_EQ(ReadFileBytes(dir_ / L"tool.exe.2024-03-05 07-08-09-010.log"), "full");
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
    MakeCopies(dir_.Path(), 5);
    const std::string atTheMaximum = "\xFF\xFE" + WideToUtf16Le(L"full");
    MakeFile(logPath_, 0, atTheMaximum);
    AppendLogLine(L"next\r\n", logPath_, 10);
    EXPECT_EQ(FilesMatching(dir_.Path(), L"tool.exe.*.log").size(), 5u);
    EXPECT_EQ(ReadFileBytes(logPath_), atTheMaximum + WideToUtf16Le(L"next\r\n"));
}

TEST_F(LogFileTest, AFailedReopenStillPrunes) {
    MakeCopies(dir_.Path(), 5);
    MakeFile(logPath_, 0, "full");
    // Held without any sharing: neither the rename nor the reopen can get at the file.
    UniqueFileHandle holder(
        ::CreateFileW(logPath_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    EXPECT_FALSE(RotateLogFile(UniqueFileHandle(), logPath_, kFullerThan));
    EXPECT_EQ(FilesMatching(dir_.Path(), L"tool.exe.*.log").size(), 3u);
    EXPECT_FALSE(Exists(dir_ / L"tool.exe.copy4.log"));
    EXPECT_TRUE(Exists(dir_ / L"tool.exe.copy0.log"));
}

TEST_F(LogFileTest, ABareLogNameRotatesAndPrunesInTheCurrentFolder) {
    wchar_t previous[MAX_PATH];
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(dir_.Path().c_str()));
    MakeCopies(dir_.Path(), 4, L"Emergency");
    MakeFile(dir_ / L"Emergency.log", 0, "full");
    UniqueFileHandle reopened =
        RotateLogFile(OpenLogFile(L"Emergency.log"), L"Emergency.log", kFullerThan);
    ::SetCurrentDirectoryW(previous);

    ASSERT_TRUE(reopened);
    const auto copies = FilesMatching(dir_.Path(), L"Emergency.*.log");
    ASSERT_EQ(copies.size(), 3u);
    const auto stamped = std::count_if(copies.begin(), copies.end(), [](const std::wstring& n) {
        return n.size() == std::wstring(L"Emergency.").size() + 23 + 4 &&
               n.starts_with(L"Emergency.2");
    });
    EXPECT_EQ(stamped, 1);
    EXPECT_TRUE(Exists(dir_ / L"Emergency.log"));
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
    MakeCopies(folder, 4);
    UniqueFileHandle reopened = RotateLogFile(OpenLogFile(path), path, kFullerThan);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(SizeOf(reopened.get()), 0);
    const auto copies = FilesMatching(folder, L"tool.exe.*.log");
    EXPECT_EQ(copies.size(), 3u);
    EXPECT_FALSE(Exists(folder + L"\\tool.exe.copy3.log"));
}

}  // namespace
