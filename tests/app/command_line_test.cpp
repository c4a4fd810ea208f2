#include "app/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// By default a refused command line, which leaves the texts as they were.
struct CommandLineCase {
    std::vector<const wchar_t*> argv;  // program name included
    int result = 1;
    std::wstring source = L"kept source";
    std::wstring target = L"kept target";
};

TEST(ParseCommandLine, AcceptsExactlyTwoArgumentsAsGiven) {
    const CommandLineCase cases[] = {
        {.argv = {L"tool.exe", L"in.xml", L"out.html"},
         .result = 0,
         .source = L"in.xml",
         .target = L"out.html"},
        {.argv = {L"tool.exe", L"", L""}, .result = 0, .source = L"", .target = L""},
        // Blanks, relative parts and separators are kept, nothing is trimmed.
        {.argv = {L"tool.exe", L"  ..\\my dossier.xml ", L"C:\\out dir\\"},
         .result = 0,
         .source = L"  ..\\my dossier.xml ",
         .target = L"C:\\out dir\\"},
        {.argv = {L"tool.exe", L"\u00C4rger.xml", L"\U0001F600.html"},
         .result = 0,
         .source = L"\u00C4rger.xml",
         .target = L"\U0001F600.html"},
        {.argv = {}},
        {.argv = {L"tool.exe"}},
        {.argv = {L"tool.exe", L"in.xml"}},
        {.argv = {L"tool.exe", L"a", L"b", L"c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.argv));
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
}

TEST(ParseCommandLine, RefusesNullArgv) {
    std::wstring source;
    std::wstring target;
    EXPECT_EQ(ParseCommandLine(3, nullptr, source, target), 1);
    EXPECT_TRUE(source.empty());
    EXPECT_TRUE(target.empty());
}

}  // namespace
