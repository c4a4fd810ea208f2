/*
 * Checks the helpers that cut a path into its parts and the one that adds the long-path prefix,
 * each through a table of inputs and expected results. The helpers work on the text alone, so the
 * paths need not exist. Only the backslash separates parts; a path written with forward slashes
 * counts as one file name. The cutting helpers return new strings, while AddLongPathPrefix changes
 * the string it is given.
 */
#include "winutil/path_helpers.h"

#include <gtest/gtest.h>

namespace {

// A part a row does not name is empty.
struct PathCase {
    std::wstring path;
    std::wstring fileName = {};
    // A path with no extension comes back whole, so every row with a path has to name this part,
    // even when the extension is left out.
    std::wstring withoutExtension = {};
    std::wstring extension = {};
    // Trailing backslashes are dropped before the last part is cut off: "C:\Tools\" becomes
    // "C:\Tools" and then "C:". In "\\server" the cut falls at the second backslash, which leaves
    // the first one.
    std::wstring directory = {};
};

TEST(PathHelpers, CutThePathIntoItsParts) {
    // The extension starts after the last dot of the last part, even when that dot comes first, so
    // ".profile" is all extension. A final dot, as in "file.", is removed with an empty extension.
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
         .directory = L"C:\\a.b"},
        // A dot right before a backslash ends a folder name; it is no extension's dot.
        {.path = L"C:\\a.\\b",
         .fileName = L"b",
         .withoutExtension = L"C:\\a.\\b",
         .directory = L"C:\\a."},
        {.path = L"C:\\dir\\..\\tool",
         .fileName = L"tool",
         .withoutExtension = L"C:\\dir\\..\\tool",
         .directory = L"C:\\dir\\.."},
        {.path = L"C:\\Tools\\", .withoutExtension = L"C:\\Tools\\", .directory = L"C:"},
        {.path = L"C:\\Tools\\\\\\", .withoutExtension = L"C:\\Tools\\\\\\", .directory = L"C:"},
        {.path = L"C:\\", .withoutExtension = L"C:\\"},
        {.path = L"Emergency.log",
         .fileName = L"Emergency.log",
         .withoutExtension = L"Emergency",
         .extension = L"log"},
        {.path = L"C:\\dir\\.profile",
         .fileName = L".profile",
         .withoutExtension = L"C:\\dir\\",
         .extension = L"profile",
         .directory = L"C:\\dir"},
        {.path = L"C:\\dir\\file.",
         .fileName = L"file.",
         .withoutExtension = L"C:\\dir\\file",
         .directory = L"C:\\dir"},
        {.path = L"\\\\server\\share\\x.log",
         .fileName = L"x.log",
         .withoutExtension = L"\\\\server\\share\\x",
         .extension = L"log",
         .directory = L"\\\\server\\share"},
        {.path = L"\\\\server",
         .fileName = L"server",
         .withoutExtension = L"\\\\server",
         .directory = L"\\"},
        {.path = L"C:/dir/file.txt",
         .fileName = L"C:/dir/file.txt",
         .withoutExtension = L"C:/dir/file",
         .extension = L"txt"},
        {.path = L""},
    };
    for (const auto& c : cases) {
        // The path is wide text, so it is turned into a printable narrow form for the trace; the
        // quotes also make the empty path visible.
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

struct PrefixCase {
    std::wstring path;
    std::wstring expected;
};

// A path gets the prefix when it starts with two backslashes or with a drive, a colon and a
// backslash. "C:x", "\x" and "C:/x" do not qualify and stay as they are.
TEST(AddLongPathPrefix, GivesAbsolutePathsTheirLongForm) {
    // The row that already has the prefix also starts with two backslashes, so it must be
    // recognised before the share rule, or it would become "\\?\UNC\?\C:\x". For a share,
    // "\\?\UNC\" replaces the two leading backslashes, so "\\" alone gives just that prefix.
    const PrefixCase cases[] = {
        {L"\\\\?\\C:\\x", L"\\\\?\\C:\\x"},
        {L"\\\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
        {L"C:\\x", L"\\\\?\\C:\\x"},
        {L"C:x", L"C:x"},
        {L"\\x", L"\\x"},
        {L"relative\\x", L"relative\\x"},
        {L"C:/x", L"C:/x"},
        {L"", L""},
        {L"\\\\.\\pipe\\x", L"\\\\?\\UNC\\.\\pipe\\x"},
        {L"\\\\", L"\\\\?\\UNC\\"},
        {L"C:", L"C:"},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        // The helper edits its argument in place, so it gets a copy and the table row stays
        // constant.
        std::wstring path = c.path;
        AddLongPathPrefix(&path);
        EXPECT_EQ(path, c.expected);
    }
    // A null pointer is accepted and ignored; there is no result to compare, so returning at all
    // is the check.
    AddLongPathPrefix(nullptr);
}

}  // namespace
