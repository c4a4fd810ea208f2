#include "winutil/file_system.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/common/file_io.h"
#include "tests/support/common/queue_capture.h"
#include "tests/support/common/temp_dir.h"
#include "tests/support/gtest/missing_drive.h"
#include "winutil/error_message.h"
#include "winutil/path_helpers.h"
#include "winutil/unique_handle.h"

namespace {

// The wrappers' messages quote the path with its long-path prefix, so the expected texts are built
// through this. The path is taken by value because AddLongPathPrefix changes it in place.
std::wstring Prefixed(std::wstring path) {
    AddLongPathPrefix(&path);
    return path;
}

// The parts of a log entry that the tests compare.
struct Expected {
    LogLevel level;
    std::wstring context;
    std::wstring message;
};

// Compares in order, so the expected list has to follow the sequence of the calls. The size is
// asserted first because the loop indexes both lists; that assertion leaves only this helper, and
// the calling test goes on.
void ExpectEntries(const std::vector<std::unique_ptr<LogEntry>>& entries,
                   const std::vector<Expected>& expected) {
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i);
        EXPECT_EQ(entries[i]->Level, expected[i].level);
        EXPECT_EQ(entries[i]->Context, expected[i].context);
        EXPECT_EQ(entries[i]->Message, expected[i].message);
    }
}

class FileSystemTest : public testing::Test {
  protected:
    TempDir dir_;
    AcceptingLogger log_;
};

TEST_F(FileSystemTest, FindFirstFileFindsAMatchAndHandsOverTheSearch) {
    ASSERT_TRUE(WriteFileBytes(dir_ / L"one.log", "x"));
    HANDLE raw = nullptr;
    WIN32_FIND_DATAW data;
    ASSERT_EQ(FindFirstFileAPIWrapper(&raw, &data, /*notFoundIsSuccess=*/false, /*logErrors=*/true,
                                      dir_ / L"*.log"),
              0u);
    // The caller owns the search from here on. The wrapper object is declared after the fixture's
    // folder was made and ends first, as an open search can keep a folder from being removed.
    UniqueFindHandle search(raw);
    EXPECT_TRUE(search);
    EXPECT_STREQ(data.cFileName, L"one.log");
    EXPECT_TRUE(log_.Take().empty());
}

TEST_F(FileSystemTest, FindFirstFileWithoutMatch) {
    const std::wstring pattern = dir_ / L"*.none";
    HANDLE handle = nullptr;
    WIN32_FIND_DATAW data;

    // Counted as success: no entry, and the invalid handle tells "nothing found".
    EXPECT_EQ(FindFirstFileAPIWrapper(&handle, &data, /*notFoundIsSuccess=*/true,
                                      /*logErrors=*/true, pattern),
              0u);
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(log_.Take().empty());

    // 2 is ERROR_FILE_NOT_FOUND. The code comes back whatever logErrors says; that switch decides
    // only whether an entry is written.
    EXPECT_EQ(FindFirstFileAPIWrapper(&handle, &data, /*notFoundIsSuccess=*/false,
                                      /*logErrors=*/false, pattern),
              2u);
    EXPECT_TRUE(log_.Take().empty());

    EXPECT_EQ(FindFirstFileAPIWrapper(&handle, &data, /*notFoundIsSuccess=*/false,
                                      /*logErrors=*/true, pattern),
              2u);
    ExpectEntries(log_.Take(), {{LogLevel::Error, L"FindFirstFileAPIWrapper",
                                 L"FindFirstFile for path '" + Prefixed(pattern) + L"' returned: " +
                                     GetErrorMessage(2)}});

    // A missing folder is "not found" too.
    EXPECT_EQ(FindFirstFileAPIWrapper(&handle, &data, /*notFoundIsSuccess=*/true,
                                      /*logErrors=*/true, dir_ / L"missing\\*.log"),
              0u);
    // 3 is ERROR_PATH_NOT_FOUND: a missing folder keeps its own code, while an existing folder
    // without a match gave 2 above.
    EXPECT_EQ(FindFirstFileAPIWrapper(&handle, &data, /*notFoundIsSuccess=*/false,
                                      /*logErrors=*/false, dir_ / L"missing\\*.log"),
              3u);
    EXPECT_TRUE(log_.Take().empty());
}

TEST_F(FileSystemTest, FindFirstFileWithoutMatchLeavesAnEmptyRecord) {
    // Both kinds of "not found", each with both values of the switch, since the record must come
    // back cleared whether the call reports success or an error.
    const struct {
        std::wstring pattern;
        bool notFoundIsSuccess;
    } cases[] = {
        {.pattern = dir_ / L"*.none", .notFoundIsSuccess = true},
        {.pattern = dir_ / L"*.none", .notFoundIsSuccess = false},
        {.pattern = dir_ / L"missing\\*.log", .notFoundIsSuccess = true},
        {.pattern = dir_ / L"missing\\*.log", .notFoundIsSuccess = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.pattern)
                                        << ", not found is success " << c.notFoundIsSuccess);
        // Whatever the record held before, a search that finds nothing leaves no part of it.
        WIN32_FIND_DATAW data;
        // A non-zero filling, because on zeroed memory a wrapper that never touched the record
        // would pass too.
        std::memset(&data, 0xA5, sizeof data);
        HANDLE handle = nullptr;
        (void)FindFirstFileAPIWrapper(&handle, &data, c.notFoundIsSuccess, /*logErrors=*/false,
                                      c.pattern);
        EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
        // Looked at byte by byte, so that leftovers behind the terminator of cFileName count as
        // well.
        const auto* bytes = reinterpret_cast<const unsigned char*>(&data);
        EXPECT_TRUE(std::all_of(bytes, bytes + sizeof data, [](unsigned char b) { return b == 0; }))
            << "the record keeps what it held before";
    }
}

TEST_F(FileSystemTest, FindFirstFileRejectsNullOutPointers) {
    HANDLE handle = nullptr;
    WIN32_FIND_DATAW data;
    // 87 is ERROR_INVALID_PARAMETER. A null out pointer is refused without a log entry, even with
    // logErrors on.
    EXPECT_EQ(FindFirstFileAPIWrapper(nullptr, &data, /*notFoundIsSuccess=*/false,
                                      /*logErrors=*/true, dir_ / L"*"),
              87u);
    EXPECT_EQ(FindFirstFileAPIWrapper(&handle, nullptr, /*notFoundIsSuccess=*/false,
                                      /*logErrors=*/true, dir_ / L"*"),
              87u);
    // Still the starting value: the refusal comes before the handle is written, whereas a search
    // that finds nothing sets INVALID_HANDLE_VALUE.
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(log_.Take().empty());
}

// One successful open: `fileExists` is the state before the call, `created` the value expected in
// the out parameter.
struct CreatedCase {
    DWORD disposition;
    bool fileExists;
    bool created;
};

TEST_F(FileSystemTest, CreateFileTellsWhetherItMadeTheFile) {
    // The flag is not simply "the file is new": CREATE_ALWAYS reports true even over an existing
    // file, and CREATE_NEW reports false although its success means that the file was made.
    const CreatedCase cases[] = {
        {OPEN_ALWAYS, false, true},       {OPEN_ALWAYS, true, false}, {CREATE_ALWAYS, false, true},
        {CREATE_ALWAYS, true, true},      {CREATE_NEW, false, false}, {OPEN_EXISTING, true, false},
        {TRUNCATE_EXISTING, true, false},
    };
    int n = 0;
    for (const CreatedCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "disposition " << c.disposition << ", exists " << c.fileExists);
        // A new name for each case, file0, file1 and so on, so that no case finds the file of an
        // earlier one; CREATE_NEW, for example, would then fail.
        const std::wstring path = dir_ / (L"file" + std::to_wstring(n++));
        if (c.fileExists) {
            ASSERT_TRUE(WriteFileBytes(path, "content"));
        }
        HANDLE raw = INVALID_HANDLE_VALUE;
        // Starts as the opposite of what is expected, so a wrapper that leaves the flag alone
        // fails. For OPEN_ALWAYS on a missing file it starts false and must become true.
        bool created = !c.created;
        ASSERT_EQ(CreateFileAPIWrapper(&raw, GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr,
                                       /*notFoundIsSuccess=*/false, /*logErrors=*/true,
                                       /*logNotFound=*/true, &created, path),
                  0u);
        UniqueFileHandle file(raw);
        EXPECT_TRUE(file);
        EXPECT_EQ(created, c.created);
    }
    EXPECT_TRUE(log_.Take().empty());
}

TEST_F(FileSystemTest, CreateFileNotFound) {
    // A missing file gives ERROR_FILE_NOT_FOUND, a missing folder on the way ERROR_PATH_NOT_FOUND:
    // both count as "not found".
    const struct {
        std::wstring path;
        DWORD code;
    } cases[] = {
        {dir_ / L"missing.txt", ERROR_FILE_NOT_FOUND},
        {dir_ / L"missing folder\\file.txt", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.code));
        // Both out parameters start with values the call must replace: the handle has to become
        // INVALID_HANDLE_VALUE and the flag false, even though the call returns 0.
        HANDLE handle = nullptr;
        bool created = true;

        EXPECT_EQ(CreateFileAPIWrapper(&handle, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr,
                                       /*notFoundIsSuccess=*/true, /*logErrors=*/true,
                                       /*logNotFound=*/false, &created, c.path),
                  0u);
        EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(created);
        EXPECT_TRUE(log_.Take().empty());

        // The flag's pointer may be null, unlike the handle's.
        EXPECT_EQ(CreateFileAPIWrapper(&handle, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr,
                                       /*notFoundIsSuccess=*/true, /*logErrors=*/true,
                                       /*logNotFound=*/true, /*created=*/nullptr, c.path),
                  0u);
        EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
        ExpectEntries(log_.Take(), {{LogLevel::Info, L"CreateFileAPIWrapper",
                                     L"File '" + Prefixed(c.path) + L"' does not exist."}});

        // With notFoundIsSuccess off, logNotFound adds nothing: the result is the one Error entry
        // and no Info entry beside it.
        EXPECT_EQ(CreateFileAPIWrapper(&handle, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr,
                                       /*notFoundIsSuccess=*/false, /*logErrors=*/true,
                                       /*logNotFound=*/true, /*created=*/nullptr, c.path),
                  c.code);
        ExpectEntries(log_.Take(), {{LogLevel::Error, L"CreateFileAPIWrapper",
                                     L"CreateFile for file '" + Prefixed(c.path) + L"' returned: " +
                                         GetErrorMessage(c.code)}});

        // logNotFound is still on here, yet nothing is logged: for a failure logErrors alone
        // decides.
        EXPECT_EQ(CreateFileAPIWrapper(&handle, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr,
                                       /*notFoundIsSuccess=*/false, /*logErrors=*/false,
                                       /*logNotFound=*/true, /*created=*/nullptr, c.path),
                  c.code);
        EXPECT_TRUE(log_.Take().empty());
    }
}

TEST_F(FileSystemTest, CreateFileNotFoundAsSuccessLogsExactlyWhenLogNotFoundIsSet) {
    const std::wstring path = dir_ / L"missing.txt";
    // All four combinations of the two switches. The expected list depends on logNotFound alone,
    // so logErrors must make no difference while "not found" counts as success.
    const struct {
        bool logErrors;
        bool logNotFound;
    } cases[] = {
        {.logErrors = false, .logNotFound = false},
        {.logErrors = false, .logNotFound = true},
        {.logErrors = true, .logNotFound = false},
        {.logErrors = true, .logNotFound = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "logErrors " << c.logErrors << ", logNotFound " << c.logNotFound);
        HANDLE handle = nullptr;
        EXPECT_EQ(CreateFileAPIWrapper(&handle, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr,
                                       /*notFoundIsSuccess=*/true, c.logErrors, c.logNotFound,
                                       /*created=*/nullptr, path),
                  0u);
        EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
        std::vector<Expected> expected;
        if (c.logNotFound) {
            expected.push_back({LogLevel::Info, L"CreateFileAPIWrapper",
                                L"File '" + Prefixed(path) + L"' does not exist."});
        }
        ExpectEntries(log_.Take(), expected);
    }
}

TEST_F(FileSystemTest, CreateFileReportsOtherFailuresEvenWithNotFoundAsSuccess) {
    const std::wstring path = dir_ / L"held.txt";
    // Share mode 0 lets nobody else open the file while `holder` lives, so the second open fails
    // with ERROR_SHARING_VIOLATION. The file exists, so notFoundIsSuccess must not turn that into
    // success.
    UniqueFileHandle holder(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(holder);
    HANDLE handle = nullptr;
    EXPECT_EQ(CreateFileAPIWrapper(&handle, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr,
                                   /*notFoundIsSuccess=*/true, /*logErrors=*/true,
                                   /*logNotFound=*/true, /*created=*/nullptr, path),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    ExpectEntries(log_.Take(), {{LogLevel::Error, L"CreateFileAPIWrapper",
                                 L"CreateFile for file '" + Prefixed(path) + L"' returned: " +
                                     GetErrorMessage(ERROR_SHARING_VIOLATION)}});
}

TEST_F(FileSystemTest, CreateFileRejectsANullHandlePointer) {
    // Starts true to show that the flag is set to false even when the call is refused for its null
    // handle pointer.
    bool created = true;
    EXPECT_EQ(CreateFileAPIWrapper(nullptr, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr,
                                   /*notFoundIsSuccess=*/false, /*logErrors=*/true,
                                   /*logNotFound=*/true, &created, dir_ / L"never"),
              87u);
    EXPECT_FALSE(created);
    // CREATE_ALWAYS would have made the file, so its absence shows that the refusal comes before
    // the system call. Otherwise a handle would be open that the caller has no way to close.
    EXPECT_EQ(::GetFileAttributesW((dir_ / L"never").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(log_.Take().empty());
}

TEST_F(FileSystemTest, CreateDirectoryLogsCreatedExistingAndFailed) {
    const std::wstring path = dir_ / L"new";
    EXPECT_EQ(CreateDirectoryAPIWrapper(/*logErrors=*/true, /*logInfo=*/true, path), 0u);
    EXPECT_TRUE(DirectoryExists(path));
    // The second call for the same path succeeds as well; only the entry, Debug instead of Info,
    // tells the two outcomes apart.
    EXPECT_EQ(CreateDirectoryAPIWrapper(/*logErrors=*/true, /*logInfo=*/true, path), 0u);
    // The system reports "already exists" for a plain file of that name too, so the wrapper
    // returns 0 here just as for a folder. DirectoryExists is what tells a file from a folder.
    ASSERT_TRUE(WriteFileBytes(dir_ / L"file", "x"));
    EXPECT_EQ(CreateDirectoryAPIWrapper(/*logErrors=*/true, /*logInfo=*/true, dir_ / L"file"), 0u);
    // The parent is missing, and this wrapper makes one level only, so it fails with 3,
    // ERROR_PATH_NOT_FOUND.
    const std::wstring orphan = dir_ / L"missing\\child";
    EXPECT_EQ(CreateDirectoryAPIWrapper(/*logErrors=*/true, /*logInfo=*/true, orphan), 3u);
    // Four calls, four entries in the order of the calls: created is Info, both existing names are
    // Debug, the failure is Error.
    ExpectEntries(log_.Take(), {{LogLevel::Info, L"CreateDirectoryAPIWrapper",
                                 L"Created the directory '" + Prefixed(path) + L"'"},
                                {LogLevel::Debug, L"CreateDirectoryAPIWrapper",
                                 L"Directory already exists: '" + Prefixed(path) + L"'"},
                                {LogLevel::Debug, L"CreateDirectoryAPIWrapper",
                                 L"Directory already exists: '" + Prefixed(dir_ / L"file") + L"'"},
                                {LogLevel::Error, L"CreateDirectoryAPIWrapper",
                                 L"The directory '" + Prefixed(orphan) +
                                     L"' could not be created because: " + GetErrorMessage(3)}});

    // Switches off: the same outcomes, no entries.
    EXPECT_EQ(CreateDirectoryAPIWrapper(/*logErrors=*/false, /*logInfo=*/false, dir_ / L"quiet"),
              0u);
    // The same folder again: the first call made it, this one finds it, and with logInfo off
    // neither the Info nor the Debug entry appears.
    EXPECT_EQ(CreateDirectoryAPIWrapper(/*logErrors=*/false, /*logInfo=*/false, dir_ / L"quiet"),
              0u);
    EXPECT_EQ(CreateDirectoryAPIWrapper(/*logErrors=*/false, /*logInfo=*/false, orphan), 3u);
    EXPECT_TRUE(log_.Take().empty());
}

TEST_F(FileSystemTest, DirectoryExistsOnlyForDirectories) {
    ASSERT_TRUE(WriteFileBytes(dir_ / L"file", "x"));
    EXPECT_TRUE(DirectoryExists(dir_.Path()));
    // A trailing backslash does not change the answer.
    EXPECT_TRUE(DirectoryExists(dir_.Path() + L"\\"));
    EXPECT_FALSE(DirectoryExists(dir_ / L"file"));
    EXPECT_FALSE(DirectoryExists(dir_ / L"missing"));
    // A bare drive counts as a directory; the test relies on the machine having a drive C:.
    EXPECT_TRUE(DirectoryExists(L"C:"));
    EXPECT_FALSE(DirectoryExists(MissingDrive()));
    // An empty path is no directory; it does not stand for the current folder.
    EXPECT_FALSE(DirectoryExists(L""));
}

TEST_F(FileSystemTest, CreateDirectoryRecursiveBuildsTheChainFromTheTop) {
    const std::wstring a = dir_ / L"a";
    const std::wstring b = a + L"\\b";
    const std::wstring c = b + L"\\c";
    // The trailing backslash adds no level: the entries name a, b and c, with no fourth. The
    // temporary folder above them exists and gets no entry, so the walk starts making folders
    // below the deepest one that is there.
    EXPECT_EQ(CreateDirectoryRecursive(/*logErrors=*/true, /*logInfo=*/true, c + L"\\"), 0u);
    EXPECT_TRUE(DirectoryExists(c));
    // From the top down, because a folder can be made only once its parent exists.
    ExpectEntries(log_.Take(), {{LogLevel::Info, L"CreateDirectoryAPIWrapper",
                                 L"Created the directory '" + Prefixed(a) + L"'"},
                                {LogLevel::Info, L"CreateDirectoryAPIWrapper",
                                 L"Created the directory '" + Prefixed(b) + L"'"},
                                {LogLevel::Info, L"CreateDirectoryAPIWrapper",
                                 L"Created the directory '" + Prefixed(c) + L"'"}});

    // Existing: only the last level is tried, and it says so at Debug.
    EXPECT_EQ(CreateDirectoryRecursive(/*logErrors=*/true, /*logInfo=*/true, c), 0u);
    ExpectEntries(log_.Take(), {{LogLevel::Debug, L"CreateDirectoryAPIWrapper",
                                 L"Directory already exists: '" + Prefixed(c) + L"'"}});
}

TEST_F(FileSystemTest, CreateDirectoryRecursiveRejectsEmptyAndUnrootedChains) {
    // An empty path and one of separators alone name no folder to make, and both give 87,
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(CreateDirectoryRecursive(/*logErrors=*/true, /*logInfo=*/true, L""), 87u);
    EXPECT_EQ(CreateDirectoryRecursive(/*logErrors=*/true, /*logInfo=*/true, L"\\\\"), 87u);
    // On a drive that does not exist, the way up from a\b meets no existing folder to start from.
    // The whole chain is refused, and with 87 rather than the "path not found" of a single
    // CreateDirectory.
    const std::wstring drive = MissingDrive();
    EXPECT_EQ(CreateDirectoryRecursive(/*logErrors=*/true, /*logInfo=*/true, drive + L"\\a\\b"),
              87u);
    EXPECT_FALSE(DirectoryExists(drive + L"\\a"));
    // These refusals log nothing, although both switches are on.
    EXPECT_TRUE(log_.Take().empty());
}

TEST_F(FileSystemTest, CreateDirectoryRecursiveStopsAtTheFirstFailure) {
    // A file where a folder of the chain should be.
    ASSERT_TRUE(WriteFileBytes(dir_ / L"blocker", "x"));
    // `blocker` exists, but as a file, so making `sub` below it fails and `leaf` must not be
    // tried.
    const std::wstring blocked = dir_ / L"blocker\\sub\\leaf";
    // The test asks only for a failure and leaves the exact code open. With logInfo off, an
    // "already exists" entry for `blocker` itself would not show, so the count below speaks for
    // errors alone.
    EXPECT_NE(CreateDirectoryRecursive(/*logErrors=*/true, /*logInfo=*/false, blocked), 0u);
    const auto entries = log_.Take();
    // Exactly one entry shows that the walk stopped: going on to `leaf` would have logged a second
    // error. It also guards the uses of entries[0] below.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->Level, LogLevel::Error);
    // Only the path of the failing level is looked for, as the rest of the message depends on the
    // error code.
    EXPECT_NE(entries[0]->Message.find(Prefixed(dir_ / L"blocker\\sub")), std::wstring::npos);
}

}  // namespace
