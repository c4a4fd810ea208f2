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

TEST(PathHelpers, CutThePathIntoItsParts) {
    const PathCase cases[] = {
        {.path = L"C:\\Tools\\tool.exe.log",
         .fileName = L"tool.exe.log",
         .withoutExtension = L"C:\\Tools\\tool.exe",
         .extension = L"log",
         .directory = L"C:\\Tools"},
        {.path = L"C:\\Tools\\tool.exe",
         .fileName = L"tool.exe",
         .withoutExtension = L"C:\\Tools\\tool",
         .extension = L"exe",
         .directory = L"C:\\Tools"},
        {.path = L"C:\\a.b\\file",
         .fileName = L"file",
         .withoutExtension = L"C:\\a.b\\file",
         .extension = L"",
         .directory = L"C:\\a.b"},
        // A dot right before a backslash ends a folder name; it is no extension's dot.
        {.path = L"C:\\a.\\b",
         .fileName = L"b",
         .withoutExtension = L"C:\\a.\\b",
         .extension = L"",
         .directory = L"C:\\a."},
        {.path = L"C:\\dir\\..\\tool",
         .fileName = L"tool",
         .withoutExtension = L"C:\\dir\\..\\tool",
         .extension = L"",
         .directory = L"C:\\dir\\.."},
        {.path = L"C:\\Tools\\",
         .fileName = L"",
         .withoutExtension = L"C:\\Tools\\",
         .extension = L"",
         .directory = L"C:"},
        {.path = L"C:\\Tools\\\\\\",
         .fileName = L"",
         .withoutExtension = L"C:\\Tools\\\\\\",
         .extension = L"",
         .directory = L"C:"},
        {.path = L"C:\\",
         .fileName = L"",
         .withoutExtension = L"C:\\",
         .extension = L"",
         .directory = L""},
        {.path = L"Emergency.log",
         .fileName = L"Emergency.log",
         .withoutExtension = L"Emergency",
         .extension = L"log",
         .directory = L""},
        {.path = L"C:\\dir\\.profile",
         .fileName = L".profile",
         .withoutExtension = L"C:\\dir\\",
         .extension = L"profile",
         .directory = L"C:\\dir"},
        {.path = L"C:\\dir\\file.",
         .fileName = L"file.",
         .withoutExtension = L"C:\\dir\\file",
         .extension = L"",
         .directory = L"C:\\dir"},
        {.path = L"\\\\server\\share\\x.log",
         .fileName = L"x.log",
         .withoutExtension = L"\\\\server\\share\\x",
         .extension = L"log",
         .directory = L"\\\\server\\share"},
        {.path = L"\\\\server",
         .fileName = L"server",
         .withoutExtension = L"\\\\server",
         .extension = L"",
         .directory = L"\\"},
        {.path = L"C:/dir/file.txt",
         .fileName = L"C:/dir/file.txt",
         .withoutExtension = L"C:/dir/file",
         .extension = L"txt",
         .directory = L""},
        {.path = L"", .fileName = L"", .withoutExtension = L"", .extension = L"", .directory = L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        EXPECT_EQ(GetFileNameFromPath(c.path), c.fileName);
        EXPECT_EQ(GetPathWithoutExtension(c.path), c.withoutExtension);
        EXPECT_EQ(GetExtensionFromPath(c.path), c.extension);
        EXPECT_EQ(GetDirectoryFromPath(c.path), c.directory);
    }
}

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
