// The stand-in energy.dll, loaded from the build tree and called directly.

#include <string>

#include <gtest/gtest.h>

#include "app/energy_library.h"
#include "tests/app/build_tree.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "winutil/unique_handle.h"

namespace {

class StandInTest : public testing::Test {
  protected:
    void SetUp() override {
        const std::wstring path = BuildTreePath(ENERGYCONV_STAND_IN_DLL);
        library_.reset(::LoadLibraryExW(path.c_str(), nullptr, 0));
        ASSERT_TRUE(library_) << "cannot load " << testing::PrintToString(path) << ": "
                              << ::GetLastError();
        convert_ = reinterpret_cast<ConvertEnergyDossierFunction>(
            reinterpret_cast<void (*)()>(::GetProcAddress(library_.get(), "ConvertEnergyDossier")));
        ASSERT_NE(convert_, nullptr);
    }

    DWORD Convert(const std::wstring& source, const std::wstring& target) {
        return convert_(source.c_str(), target.c_str());
    }

    TempDir dir_;
    UniqueModule library_;
    ConvertEnergyDossierFunction convert_ = nullptr;
};

std::string PreBlock(const std::string& page) {
    const size_t start = page.find("<pre>\n");
    const size_t end = page.rfind("</pre>");
    if (start == std::string::npos || end == std::string::npos || end < start) {
        return "(no pre block)";
    }
    return page.substr(start + 6, end - start - 6);
}

struct PageCase {
    const char* name;
    std::string source;
    std::string shown;  // the text inside <pre>, as UTF-8
};

class StandInPageTest : public StandInTest, public testing::WithParamInterface<PageCase> {};

TEST_P(StandInPageTest, ShowsTheSourceTextEscaped) {
    const PageCase& c = GetParam();
    ASSERT_TRUE(WriteFileBytes(dir_ / L"dossier & 1.txt", c.source));
    ASSERT_EQ(Convert(dir_ / L"dossier & 1.txt", dir_ / L"page.html"), 0u);
    const std::string page = ReadFileBytes(dir_ / L"page.html");
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n")) << page;
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos) << page;
    EXPECT_NE(page.find("<title>dossier &amp; 1.txt</title>"), std::string::npos) << page;
    EXPECT_EQ(PreBlock(page), c.shown);
    // Self-contained: nothing is fetched from elsewhere.
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("href="), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, StandInPageTest,
    testing::Values(PageCase{"Empty", "", ""},
                    PageCase{"Markup", "<script>alert(\"x&y's\")</script>",
                             "&lt;script&gt;alert(&quot;x&amp;y&#39;s&quot;)&lt;/script&gt;"},
                    PageCase{"Utf8", "Verbrauch \xC3\xA4\r\n\xE2\x82\xAC 5\n",
                             "Verbrauch \xC3\xA4\r\n\xE2\x82\xAC 5\n"},
                    PageCase{"Utf8WithMark",
                             "\xEF\xBB\xBF"
                             "a<b",
                             "a&lt;b"},
                    PageCase{"Utf16LeWithMark",
                             std::string("\xFF\xFE"
                                         "a\0<\0\xE4\0\x3D\xD8\x00\xDE",
                                         12),
                             "a&lt;\xC3\xA4\xF0\x9F\x98\x80"},
                    PageCase{"LeadingEmptyLineAndNul", std::string("\nx\0y", 4), "\nx&#xFFFD;y"}),
    [](const testing::TestParamInfo<PageCase>& info) { return info.param.name; });

enum class SourceKind { Missing, File, Folder };

struct FailureCase {
    const char* name;
    SourceKind kind;
    std::string source;   // the bytes of in.txt
    std::wstring target;  // relative to the folder; "=" names the source itself
    DWORD result;
};

class StandInFailureTest : public StandInTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(StandInFailureTest, ReturnsTheCodeAndWritesNothing) {
    const FailureCase& c = GetParam();
    const std::wstring source = dir_ / L"in.txt";
    if (c.kind == SourceKind::Folder) {
        ASSERT_TRUE(::CreateDirectoryW(source.c_str(), nullptr));
    } else if (c.kind == SourceKind::File) {
        ASSERT_TRUE(WriteFileBytes(source, c.source));
    }
    ASSERT_TRUE(::CreateDirectoryW((dir_ / L"folder").c_str(), nullptr));
    const std::wstring target = c.target == L"=" ? source : dir_ / c.target;

    EXPECT_EQ(Convert(source, target), c.result);

    if (c.target == L"=") {
        EXPECT_EQ(ReadFileBytes(source), c.source) << "the source was overwritten";
    } else if (c.target != L"folder") {
        EXPECT_EQ(::GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES)
            << "a target was written";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StandInFailureTest,
    testing::Values(
        FailureCase{"MissingSource", SourceKind::Missing, "", L"out.html", ERROR_FILE_NOT_FOUND},
        FailureCase{"SourceIsAFolder", SourceKind::Folder, "", L"out.html", ERROR_ACCESS_DENIED},
        FailureCase{"TargetFolderMissing", SourceKind::File, "text", L"none\\out.html",
                    ERROR_PATH_NOT_FOUND},
        FailureCase{"TargetIsAFolder", SourceKind::File, "text", L"folder", ERROR_ACCESS_DENIED},
        FailureCase{"TargetIsTheSource", SourceKind::File, "keep me", L"=",
                    ERROR_SHARING_VIOLATION},
        FailureCase{"InvalidUtf8", SourceKind::File, "ok \xC3\x28", L"out.html",
                    ERROR_NO_UNICODE_TRANSLATION},
        FailureCase{"Utf16WithHalfAUnit", SourceKind::File,
                    std::string("\xFF\xFE"
                                "a\0b",
                                5),
                    L"out.html", ERROR_NO_UNICODE_TRANSLATION},
        FailureCase{"Utf16WithLoneSurrogate", SourceKind::File,
                    std::string("\xFF\xFE"
                                "a\0\x3D\xD8",
                                6),
                    L"out.html", ERROR_NO_UNICODE_TRANSLATION}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(StandInTest, NullArgumentsGiveEPointer) {
    const std::wstring source = dir_ / L"in.txt";
    const std::wstring target = dir_ / L"out.html";
    ASSERT_TRUE(WriteFileBytes(source, "text"));
    EXPECT_EQ(convert_(nullptr, target.c_str()), static_cast<DWORD>(E_POINTER));
    EXPECT_EQ(convert_(source.c_str(), nullptr), static_cast<DWORD>(E_POINTER));
    EXPECT_EQ(convert_(nullptr, nullptr), static_cast<DWORD>(E_POINTER));
    EXPECT_EQ(::GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(StandInTest, ReplacesAnEarlierTarget) {
    ASSERT_TRUE(WriteFileBytes(dir_ / L"in.txt", "new"));
    ASSERT_TRUE(WriteFileBytes(dir_ / L"out.html", std::string(10000, 'o')));
    ASSERT_EQ(Convert(dir_ / L"in.txt", dir_ / L"out.html"), 0u);
    EXPECT_EQ(PreBlock(ReadFileBytes(dir_ / L"out.html")), "new");
}

}  // namespace
