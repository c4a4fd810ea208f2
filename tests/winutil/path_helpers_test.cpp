#include "winutil/path_helpers.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    std::wstring path;
    std::wstring fileName;
    std::wstring withoutExtension;
    std::wstring extension;
    std::wstring directory;
};

class PathHelpersTest : public testing::TestWithParam<PathCase> {};

TEST_P(PathHelpersTest, CutsThePathIntoItsParts) {
    const PathCase& c = GetParam();
    EXPECT_EQ(GetFileNameFromPath(c.path), c.fileName);
    EXPECT_EQ(GetPathWithoutExtension(c.path), c.withoutExtension);
    EXPECT_EQ(GetExtensionFromPath(c.path), c.extension);
    EXPECT_EQ(GetDirectoryFromPath(c.path), c.directory);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathHelpersTest,
    testing::Values(
        PathCase{L"C:\\Tools\\tool.exe.log", L"tool.exe.log", L"C:\\Tools\\tool.exe", L"log",
                 L"C:\\Tools"},
        PathCase{L"C:\\Tools\\tool.exe", L"tool.exe", L"C:\\Tools\\tool", L"exe", L"C:\\Tools"},
        PathCase{L"C:\\a.b\\file", L"file", L"C:\\a.b\\file", L"", L"C:\\a.b"},
        PathCase{L"C:\\Tools\\", L"", L"C:\\Tools\\", L"", L"C:"},
        PathCase{L"C:\\Tools\\\\\\", L"", L"C:\\Tools\\\\\\", L"", L"C:"},
        PathCase{L"C:\\", L"", L"C:\\", L"", L""},
        PathCase{L"Emergency.log", L"Emergency.log", L"Emergency", L"log", L""},
        PathCase{L"C:\\dir\\.profile", L".profile", L"C:\\dir\\", L"profile", L"C:\\dir"},
        PathCase{L"C:\\dir\\file.", L"file.", L"C:\\dir\\file", L"", L"C:\\dir"},
        PathCase{L"\\\\server\\share\\x.log", L"x.log", L"\\\\server\\share\\x", L"log",
                 L"\\\\server\\share"},
        PathCase{L"\\\\server", L"server", L"\\\\server", L"", L"\\"},
        PathCase{L"C:/dir/file.txt", L"C:/dir/file.txt", L"C:/dir/file", L"txt", L""},
        PathCase{L"", L"", L"", L"", L""}));

TEST(PathHelpers, LeaveTheCallersStringAlone) {
    const std::wstring path = L"C:\\Tools\\tool.exe";
    // Modifiable, so that a helper taking its argument by reference would still compile and
    // the check below would see the change.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    std::wstring copy = path;
    (void)GetPathWithoutExtension(copy);
    (void)GetDirectoryFromPath(copy);
    EXPECT_EQ(copy, path);
}

}  // namespace
