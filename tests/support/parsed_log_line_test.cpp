#include "tests/support/common/parsed_log_line.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "logging/log_entry.h"
#include "logging/log_line.h"

namespace {

// The line the writer makes of an entry, without its CR LF.
std::wstring WrittenLine(std::uint32_t fields) {
    LogEntry entry;
    entry.Level = LogLevel::Warning;
    entry.UserDomain = L"OFFICE";
    entry.UserName = L"operator";
    entry.ThreadId = 4242;
    entry.Context = L"main";
    entry.Message = L"a message, with commas, of its own";
    ::GetSystemTimeAsFileTime(&entry.Time);
    std::wstring line = FormatLogLine(entry, fields);
    line.resize(line.size() - 2);
    return line;
}

TEST(ParseLogLine, ReadsBackEveryFieldTheWriterShows) {
    for (const std::uint32_t fields :
         {kAllLineFields, kAllLineFields & ~LineTime, LineThreadId | LineContext, LineContext,
          LineLevel | LineUser, 0u}) {
        SCOPED_TRACE(testing::Message() << "LineFields 0x" << std::hex << fields);
        const std::wstring line = WrittenLine(fields);
        const auto parsed = ParseLogLine(line, fields);
        ASSERT_TRUE(parsed) << testing::PrintToString(line);
        EXPECT_EQ(parsed->time.size(), (fields & LineTime) != 0 ? 29u : 0u);
        EXPECT_EQ(parsed->tag, (fields & LineLevel) != 0 ? L"WARN " : L"");
        EXPECT_EQ(parsed->domain, (fields & LineUser) != 0 ? L"OFFICE" : L"");
        EXPECT_EQ(parsed->user, (fields & LineUser) != 0 ? L"operator" : L"");
        EXPECT_EQ(parsed->threadId, (fields & LineThreadId) != 0 ? 4242u : 0u);
        EXPECT_EQ(parsed->context, (fields & LineContext) != 0 ? L"main" : L"");
        EXPECT_EQ(parsed->message, L"a message, with commas, of its own");
    }
}

TEST(ParseLogLine, RefusesALineOfAnotherShape) {
    const std::wstring good = L"2024-03-05 14:07:09.042 +0100,INFO ,D,u,12,main,m";
    ASSERT_TRUE(ParseLogLine(good));
    const wchar_t* const lines[] = {
        L"2024-03-05 14:07:09 +0100,INFO ,D,u,12,main,m",               // no milliseconds
        L"2024-03-05 14:07:09.042 0100,INFO ,D,u,12,main,m",            // no sign
        L"2024-03-05 14:07:09.042 +0100,INFO,D,u,12,main,m",            // an unpadded tag
        L"2024-03-05 14:07:09.042 +0100,TRACE,D,u,12,main,m",           // an unknown tag
        L"2024-03-05 14:07:09.042 +0100,INFO ,D,u,-12,main,m",          // a sign in the thread id
        L"2024-03-05 14:07:09.042 +0100,INFO ,D,u,,main,m",             // an empty thread id
        L"2024-03-05 14:07:09.042 +0100,INFO ,D,u,12345678901,main,m",  // more digits than a DWORD
                                                                        // has
        L"2024-03-05 14:07:09.042 +0100,INFO ,D,u,12",                  // a field short
        L"",
    };
    for (const wchar_t* line : lines) {
        EXPECT_FALSE(ParseLogLine(line)) << testing::PrintToString(std::wstring(line));
    }
    // Read as a line without the time, its time stands where the tag should.
    EXPECT_FALSE(ParseLogLine(good, kAllLineFields & ~LineTime));
}

}  // namespace
