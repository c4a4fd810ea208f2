#include "tests/support/common/temp_dir.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/common/file_io.h"
#include "tests/support/gtest/child_role.h"
#include "winutil/path_helpers.h"
#include "winutil/windows_api.h"

namespace {

bool Exists(const std::wstring& path) {
    std::wstring longPath = path;
    AddLongPathPrefix(&longPath);
    return ::GetFileAttributesW(longPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(TempDir, RemovesWhatItHoldsHoweverDeepAndReadOnly) {
    std::wstring root;
    std::wstring deepest;
    {
        const TempDir dir;
        root = dir.Path();
        ASSERT_TRUE(WriteFileBytes(dir / L"top.log", "top"));
        std::wstring folder = dir.Path();
        // Past the classic limit of 260 characters, as the long-path logs of some tests are.
        while (folder.size() < 600) {
            folder += L"\\a_folder_of_a_long_name";
            std::wstring longFolder = folder;
            AddLongPathPrefix(&longFolder);
            ASSERT_TRUE(::CreateDirectoryW(longFolder.c_str(), nullptr)) << ::GetLastError();
        }
        deepest = folder + L"\\read-only.log";
        std::wstring longFile = deepest;
        AddLongPathPrefix(&longFile);
        ASSERT_TRUE(WriteFileBytes(longFile, "deep"));
        ASSERT_TRUE(::SetFileAttributesW(longFile.c_str(), FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(Exists(deepest));
    }
    EXPECT_FALSE(Exists(deepest));
    EXPECT_FALSE(Exists(root));
}

// Its argument: a file name to write in the working folder.
CHILD_ROLE(WriteInTheWorkingFolder) {
    return WriteFileBytes(argument, "written") ? 0 : 1;
}

// Wine closes an ended process's handles, its working folder's among them, a moment after the
// process has signalled its end.
TEST(TempDir, RemovesTheWorkingFolderOfAChildThatHasJustEnded) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::wstring root;
        {
            const TempDir dir;
            root = dir.Path();
            ChildOptions options;
            options.workingDirectory = dir.Path();
            const ChildResult child = RunChildRole(L"WriteInTheWorkingFolder", L"out.txt", options);
            ASSERT_EQ(child.exitCode, 0u) << child.stdOut << child.stdErr;
            ASSERT_TRUE(Exists(dir / L"out.txt"));
        }
        EXPECT_FALSE(Exists(root));
    }
}

}  // namespace
