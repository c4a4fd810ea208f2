// The stand-in energy.dll, loaded from the build tree and called directly.

#include <string>

#include <gtest/gtest.h>

#include "app/energy_library.h"
#include "tests/support/common/build_tree.h"
#include "tests/support/common/file_io.h"
#include "tests/support/common/temp_dir.h"
#include "winutil/unique_handle.h"

namespace {

// Each test gets its own fixture, so SetUp loads the DLL and resolves its export before the test
// body runs. A fatal assertion in SetUp makes GoogleTest skip the body, so no test calls through a
// null convert_.
class StandInTest : public testing::Test {
  protected:
    void SetUp() override {
        const std::wstring path = BuildTreePath(ENERGYCONV_STAND_IN_DLL);
        library_.reset(::LoadLibraryExW(path.c_str(), nullptr, 0));
        ASSERT_TRUE(library_) << "cannot load " << testing::PrintToString(path) << ": "
                              << ::GetLastError();
        // GetProcAddress returns a generic FARPROC. The step through void (*)() keeps GCC's
        // function-type cast warning quiet, because GCC accepts that type as a match for any
        // function pointer.
        convert_ = reinterpret_cast<ConvertEnergyDossierFunction>(
            reinterpret_cast<void (*)()>(::GetProcAddress(library_.get(), "ConvertEnergyDossier")));
        ASSERT_NE(convert_, nullptr);
    }

    // Returns the function's code unchanged, 0 for success. A std::wstring cannot stand for a null
    // pointer, so the null-argument test calls convert_ itself.
    DWORD Convert(const std::wstring& source, const std::wstring& target) {
        return convert_(source.c_str(), target.c_str());
    }

    TempDir dir_;
    UniqueModule library_;
    // Points into the module that library_ holds, so it may be called only while that module stays
    // loaded.
    ConvertEnergyDossierFunction convert_ = nullptr;
};

// Cuts out what lies between the opening tag with its line break and the last closing tag. An HTML
// parser drops one line break right after <pre>, so that break belongs to the markup and a source
// starting with an empty line shows a second one.
std::string PreBlock(const std::string& page) {
    const size_t start = page.find("<pre>\n");
    const size_t end = page.rfind("</pre>");
    if (start == std::string::npos || end == std::string::npos || end < start) {
        // No row expects this text, so a page without the block fails the comparison with a
        // readable value.
        return "(no pre block)";
    }
    // 6 is the length of "<pre>\n". For "<pre>\nnew</pre>" start is 0 and end is 9, which leaves 3
    // characters; an empty source gives end 6 and an empty result.
    return page.substr(start + 6, end - start - 6);
}

struct PageCase {
    const char* name;
    // Raw bytes of the source file. Rows with a NUL pass an explicit length, since a plain literal
    // would end at the first one. In the UTF-16 row the units D83D DE00 form U+1F600, expected as
    // F0 9F 98 80.
    std::string source;
    std::string shown;  // the text inside <pre>, as UTF-8
};

TEST_F(StandInTest, ShowsTheSourceTextEscaped) {
    const PageCase cases[] = {
        {"Empty", "", ""},
        {"Markup", "<script>alert(\"x&y's\")</script>",
         "&lt;script&gt;alert(&quot;x&amp;y&#39;s&quot;)&lt;/script&gt;"},
        {"Utf8", "Verbrauch \xC3\xA4\r\n\xE2\x82\xAC 5\n",
         "Verbrauch \xC3\xA4\r\n\xE2\x82\xAC 5\n"},
        {"Utf8WithMark",
         "\xEF\xBB\xBF"
         "a<b",
         "a&lt;b"},
        {"Utf16LeWithMark",
         std::string("\xFF\xFE"
                     "a\0<\0\xE4\0\x3D\xD8\x00\xDE",
                     12),
         "a&lt;\xC3\xA4\xF0\x9F\x98\x80"},
        {"LeadingEmptyLineAndNul", std::string("\nx\0y", 4), "\nx&#xFFFD;y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        // The ampersand in the file name lets the title check below show that the name is escaped
        // too, and that the folder is left out.
        ASSERT_TRUE(WriteFileBytes(dir / L"dossier & 1.txt", c.source));
        ASSERT_EQ(Convert(dir / L"dossier & 1.txt", dir / L"page.html"), 0u);
        const std::string page = ReadFileBytes(dir / L"page.html");
        EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n")) << page;
        EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos) << page;
        EXPECT_NE(page.find("<title>dossier &amp; 1.txt</title>"), std::string::npos) << page;
        EXPECT_EQ(PreBlock(page), c.shown);
        // Self-contained: nothing is fetched from elsewhere.
        EXPECT_EQ(page.find("src="), std::string::npos);
        EXPECT_EQ(page.find("href="), std::string::npos);
    }
}

enum class SourceKind { Missing, File, Folder };

struct FailureCase {
    const char* name;
    SourceKind kind = SourceKind::File;
    std::string source = {};            // the bytes of in.txt
    std::wstring target = L"out.html";  // relative to the folder; "=" names the source itself
    // Has no default, so each row names its code. In the encoding rows, C3 lacks a continuation
    // byte (28 is an opening parenthesis), 5 bytes leave one and a half units after the mark, and
    // D83D ends the text without its second half.
    DWORD result;
};

TEST_F(StandInTest, ReturnsTheCodeAndWritesNothing) {
    const FailureCase cases[] = {
        {.name = "MissingSource", .kind = SourceKind::Missing, .result = ERROR_FILE_NOT_FOUND},
        {.name = "SourceIsAFolder", .kind = SourceKind::Folder, .result = ERROR_ACCESS_DENIED},
        {.name = "TargetFolderMissing",
         .source = "text",
         .target = L"none\\out.html",
         .result = ERROR_PATH_NOT_FOUND},
        {.name = "TargetIsAFolder",
         .source = "text",
         .target = L"folder",
         .result = ERROR_ACCESS_DENIED},
        {.name = "TargetIsTheSource",
         .source = "keep me",
         .target = L"=",
         .result = ERROR_SHARING_VIOLATION},
        {.name = "InvalidUtf8", .source = "ok \xC3\x28", .result = ERROR_NO_UNICODE_TRANSLATION},
        {.name = "Utf16WithHalfAUnit",
         .source = std::string("\xFF\xFE"
                               "a\0b",
                               5),
         .result = ERROR_NO_UNICODE_TRANSLATION},
        {.name = "Utf16WithLoneSurrogate",
         .source = std::string("\xFF\xFE"
                               "a\0\x3D\xD8",
                               6),
         .result = ERROR_NO_UNICODE_TRANSLATION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so a file left by one row cannot satisfy or spoil the checks
        // of the next.
        const TempDir dir;
        const std::wstring source = dir / L"in.txt";
        if (c.kind == SourceKind::Folder) {
            ASSERT_TRUE(::CreateDirectoryW(source.c_str(), nullptr));
        } else if (c.kind == SourceKind::File) {
            ASSERT_TRUE(WriteFileBytes(source, c.source));
        }
        // Made for every row, though only TargetIsAFolder aims at it.
        ASSERT_TRUE(::CreateDirectoryW((dir / L"folder").c_str(), nullptr));
        const std::wstring target = c.target == L"=" ? source : dir / c.target;

        EXPECT_EQ(Convert(source, target), c.result);

        // The target exists before the call in two rows: as the source, whose bytes must survive,
        // and as the folder, where a check for absence would fail. In the others the path must
        // still be missing.
        if (c.target == L"=") {
            EXPECT_EQ(ReadFileBytes(source), c.source) << "the source was overwritten";
        } else if (c.target != L"folder") {
            EXPECT_EQ(::GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES)
                << "a target was written";
        }
    }
}

TEST_F(StandInTest, NullArgumentsGiveEPointer) {
    const std::wstring source = dir_ / L"in.txt";
    const std::wstring target = dir_ / L"out.html";
    // The source is readable, so the null target is the only reason for the second call to fail.
    ASSERT_TRUE(WriteFileBytes(source, "text"));
    EXPECT_EQ(convert_(nullptr, target.c_str()), static_cast<DWORD>(E_POINTER));
    EXPECT_EQ(convert_(source.c_str(), nullptr), static_cast<DWORD>(E_POINTER));
    EXPECT_EQ(convert_(nullptr, nullptr), static_cast<DWORD>(E_POINTER));
    EXPECT_EQ(::GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(StandInTest, ReplacesAnEarlierTarget) {
    ASSERT_TRUE(WriteFileBytes(dir_ / L"in.txt", "new"));
    // The old content has no <pre> block, so the text found afterwards can come only from the new
    // page.
    ASSERT_TRUE(WriteFileBytes(dir_ / L"out.html", std::string(10000, 'o')));
    ASSERT_EQ(Convert(dir_ / L"in.txt", dir_ / L"out.html"), 0u);
    EXPECT_EQ(PreBlock(ReadFileBytes(dir_ / L"out.html")), "new");
}

}  // namespace
