#include "app/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct CommandLineCase {
    std::vector<const wchar_t*> argv;  // program name included
    int result;
    std::wstring source;
    std::wstring target;
};

class ParseCommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(ParseCommandLineTest, AcceptsExactlyTwoArgumentsAsGiven) {
    const CommandLineCase& c = GetParam();
    std::vector<const wchar_t*> argv = c.argv;
    argv.push_back(nullptr);  // as the runtime ends argv
    // A refused command line leaves the texts as they were.
    std::wstring source = L"kept source";
    std::wstring target = L"kept target";
    EXPECT_EQ(ParseCommandLine(static_cast<int>(c.argv.size()), argv.data(), source, target),
              c.result);
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(target, c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLineTest,
    testing::Values(
        CommandLineCase{{L"tool.exe", L"in.xml", L"out.html"}, 0, L"in.xml", L"out.html"},
        CommandLineCase{{L"tool.exe", L"", L""}, 0, L"", L""},
        // Blanks, relative parts and separators are kept, nothing is trimmed.
        CommandLineCase{{L"tool.exe", L"  ..\\my dossier.xml ", L"C:\\out dir\\"},
                        0,
                        L"  ..\\my dossier.xml ",
                        L"C:\\out dir\\"},
        CommandLineCase{{L"tool.exe", L"\u00C4rger.xml", L"\U0001F600.html"},
                        0,
                        L"\u00C4rger.xml",
                        L"\U0001F600.html"},
        CommandLineCase{{}, 1, L"kept source", L"kept target"},
        CommandLineCase{{L"tool.exe"}, 1, L"kept source", L"kept target"},
        CommandLineCase{{L"tool.exe", L"in.xml"}, 1, L"kept source", L"kept target"},
        CommandLineCase{{L"tool.exe", L"a", L"b", L"c"}, 1, L"kept source", L"kept target"}));

TEST(ParseCommandLine, RefusesNullArgv) {
    std::wstring source;
    std::wstring target;
    EXPECT_EQ(ParseCommandLine(3, nullptr, source, target), 1);
    EXPECT_TRUE(source.empty());
    EXPECT_TRUE(target.empty());
}

}  // namespace
