/*
 * Checks the text that log entries turn into: the whole line, the level tag and the time text.
 * Whole lines are compared with a table of rows, which borrow their time text from
 * GetTimestampString, so the correctness of that text rests on the tests that read it back. Those
 * run in whatever zone the machine has, so they parse the shown local time, remove the shown
 * offset and compare moments in UTC ticks. Literal local texts are expected where the zone is
 * fixed, in the role TimestampInZone, or plays no part, as in the FormatTimestamp cases.
 */
#include "logging/log_line.h"

#include <cstdint>
#include <cwchar>
#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/gtest/child_role.h"
#include "winutil/file_time.h"

namespace {

// The day of week stays 0 because SystemTimeToFileTime ignores it. An impossible date, such as
// month 13, fails the running test but does not stop it: the fatal ASSERT forms cannot be used in
// a function that returns a value.
FILETIME UtcFileTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second,
                     WORD milliseconds) {
    SYSTEMTIME calendar{};
    calendar.wYear = year;
    calendar.wMonth = month;
    calendar.wDay = day;
    calendar.wHour = hour;
    calendar.wMinute = minute;
    calendar.wSecond = second;
    calendar.wMilliseconds = milliseconds;
    FILETIME time{};
    EXPECT_TRUE(::SystemTimeToFileTime(&calendar, &time));
    return time;
}

// A moment shortly before now. Local time is reached through the zone's current bias, so
// a check that reads the offset back holds only for moments in the current season.
FILETIME RecentFileTime(std::uint64_t millisecondsAgo) {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    // A tick is 100 ns, so a millisecond is 10,000 ticks and an age of 1234 ms takes off
    // 12,340,000. The rounding then drops the remainder: ticks ending in 56,789 end in 50,000.
    // Without it, the tests that compare the parsed text for equality would fail on the lost
    // digits.
    const std::uint64_t ticks = FileTimeToTicks(now) - millisecondsAgo * 10'000;
    // Whole milliseconds: the text has no finer field.
    const std::uint64_t rounded = ticks - ticks % 10'000;
    return TicksToFileTime(rounded);
}

// Reads a time text back into the UTC moment it stands for, to millisecond precision.
// Fails the test when the text is not of the expected shape.
std::uint64_t ParseTimestampAsUtcTicks(const std::wstring& text) {
    // 23 characters of date and time, a blank, the sign and four offset digits.
    EXPECT_EQ(text.size(), 29u) << text;
    SYSTEMTIME local{};
    unsigned year, month, day, hour, minute, second, ms, offsetHours, offsetMinutes;
    wchar_t sign = 0;
    // The widths split digits that have no separator: "+0530" gives the sign, 5 and 30. The blank
    // before %lc matters, since %lc does not skip white space by itself and would store the blank
    // as the sign.
    const int read =
        std::swscanf(text.c_str(), L"%4u-%2u-%2u %2u:%2u:%2u.%3u %lc%2u%2u", &year, &month, &day,
                     &hour, &minute, &second, &ms, &sign, &offsetHours, &offsetMinutes);
    EXPECT_EQ(read, 10) << text;
    EXPECT_TRUE(sign == L'+' || sign == L'-') << text;
    local.wYear = static_cast<WORD>(year);
    local.wMonth = static_cast<WORD>(month);
    local.wDay = static_cast<WORD>(day);
    local.wHour = static_cast<WORD>(hour);
    local.wMinute = static_cast<WORD>(minute);
    local.wSecond = static_cast<WORD>(second);
    local.wMilliseconds = static_cast<WORD>(ms);
    FILETIME localTime{};
    // The conversion is plain calendar arithmetic and knows no zone. The local fields are taken as
    // if they were UTC, so the result is still off by exactly the shown offset.
    EXPECT_TRUE(::SystemTimeToFileTime(&local, &localTime)) << text;
    // Seconds times 10,000,000 ticks. For +0530 that is 19,800 seconds or 198,000,000,000 ticks,
    // more than 32 bits hold, hence the wide casts before multiplying.
    const std::int64_t offset = (static_cast<std::int64_t>(offsetHours) * 3600 +
                                 static_cast<std::int64_t>(offsetMinutes) * 60) *
                                10'000'000;
    // Local time is UTC plus the offset, so the signed offset is subtracted: 14:07 +0530 gives
    // 08:37, and 05:37 -0300 gives 08:37 as well. A negative offset wraps when it becomes
    // unsigned, and subtracting it modulo 2^64 still adds the right amount.
    return FileTimeToTicks(localTime) - (sign == L'-' ? -offset : offset);
}

// --- the line ---------------------------------------------------------------------------

// A row names what its case is about; the rest keeps these values.
struct LineCase {
    const char* name;
    LogLevel level = LogLevel::Info;
    const wchar_t* domain = L"D";
    const wchar_t* user = L"u";
    std::uint32_t threadId = 1;
    const wchar_t* context = L"main";
    const wchar_t* message = L"m";
    // With this default a row that sets nothing but its message expects "main," in front of it.
    std::uint32_t fields = LineContext;
    // Each row must set this, as it has no default and the test builds a std::wstring from it.
    // Designators must also follow the order of these members.
    const wchar_t* expected;  // everything after the time text and its comma, if any
};

// Each chosen field ends in a comma, and the message ends in CR LF. LineUser covers two columns,
// domain and user, so both empty still leave two commas. In a message, CR vanishes, LF becomes a
// blank and outer white space is trimmed: "  \tfirst\r\nsecond\n" gives "first second", while
// "ab\n\ncd" keeps two blanks. In domain, user and context a break vanishes without a blank, so
// "oper\nator" gives "operator". Commas inside values are not escaped, so a reader cannot always
// split a line by its commas.
const LineCase kLineCases[] = {
    {.name = "AllFields",
     .domain = L"OFFICE",
     .user = L"operator",
     .threadId = 4242,
     .message = L"Finished successfully",
     .fields = kAllLineFields,
     .expected = L"INFO ,OFFICE,operator,4242,main,Finished successfully\r\n"},
    {.name = "NoTime",
     .level = LogLevel::Error,
     .domain = L"OFFICE",
     .user = L"operator",
     .threadId = 4242,
     .message = L"Failed",
     .fields = kAllLineFields & ~LineTime,
     .expected = L"ERROR,OFFICE,operator,4242,main,Failed\r\n"},
    {.name = "NoLevel",
     .level = LogLevel::Error,
     .domain = L"OFFICE",
     .user = L"operator",
     .threadId = 7,
     .message = L"Failed",
     .fields = kAllLineFields & ~LineLevel,
     .expected = L"OFFICE,operator,7,main,Failed\r\n"},
    {.name = "NoOptionalField",
     .level = LogLevel::Warning,
     .domain = L"OFFICE",
     .user = L"operator",
     .threadId = 7,
     .message = L"just this",
     .fields = 0,
     .expected = L"just this\r\n"},
    {.name = "EmptyUser",
     .level = LogLevel::Debug,
     .domain = L"",
     .user = L"",
     .threadId = 12,
     .context = L"ctx",
     .fields = LineLevel | LineUser | LineThreadId,
     .expected = L"DEBUG,,,12,m\r\n"},
    {.name = "EmptyMessage",
     .threadId = 12,
     .message = L"",
     .fields = LineLevel | LineContext,
     .expected = L"INFO ,main,\r\n"},
    {.name = "MessageOfBlanksOnly",
     .threadId = 12,
     .message = L" \t\r\n ",
     .expected = L"main,\r\n"},
    {.name = "ThreadIdNotCaptured", .threadId = 0, .fields = LineThreadId, .expected = L"0,m\r\n"},
    {.name = "ThreadIdAboveSignedRange",
     .threadId = 0xFFFFFFFFu,
     .fields = LineThreadId,
     .expected = L"4294967295,m\r\n"},
    {.name = "CrLfInsideAndAtTheEnds",
     .message = L"  \tfirst\r\nsecond\n",
     .expected = L"main,first second\r\n"},
    {.name = "BlankBeforeAFinalCrLf",
     .level = LogLevel::Error,
     .message = L"Disk full. \r\n",
     .expected = L"main,Disk full.\r\n"},
    {.name = "BlanksAfterALeadingCr", .message = L"\r  text", .expected = L"main,text\r\n"},
    {.name = "LoneCr", .message = L"ab\rcd", .expected = L"main,abcd\r\n"},
    {.name = "TwoLfs", .message = L"ab\n\ncd", .expected = L"main,ab  cd\r\n"},
    {.name = "InnerTabsAndBlanksKept", .message = L"a\t b", .expected = L"main,a\t b\r\n"},
    {.name = "BreaksInContextAndUser",
     .domain = L"OF\rFICE",
     .user = L"oper\nator",
     .context = L"ma\r\nin",
     .fields = LineUser | LineContext,
     .expected = L"OFFICE,operator,main,m\r\n"},
    {.name = "CommasLeftAsTheyAre",
     .domain = L"A,B",
     .user = L"c",
     .context = L"x,y",
     .message = L"one, two,",
     .fields = LineUser | LineContext,
     .expected = L"A,B,c,x,y,one, two,\r\n"},
    {.name = "DirectivesUnchanged",
     .context = L"%s",
     .message = L"%1 %d %s %%",
     .expected = L"%s,%1 %d %s %%\r\n"},
    {.name = "UnknownLevels",
     .level = static_cast<LogLevel>(7),
     .context = L"c",
     .fields = LineLevel,
     .expected = L"UNKNW,m\r\n"},
    {.name = "NegativeLevel",
     .level = static_cast<LogLevel>(-1),
     .context = L"c",
     .fields = LineLevel,
     .expected = L"UNKNW,m\r\n"},
};

TEST(LogLine, BuildsTheExpectedLine) {
    for (const auto& c : kLineCases) {
        // All rows share one test, so the row's name has to be attached to a failure. The EXPECT
        // below lets the remaining rows run after one fails.
        SCOPED_TRACE(c.name);
        LogEntry entry;
        entry.Level = c.level;
        entry.UserDomain = c.domain;
        entry.UserName = c.user;
        entry.ThreadId = c.threadId;
        entry.Context = c.context;
        entry.Message = c.message;
        // A fixed, nonzero time is needed because zero means now: the expected and the actual text
        // would then come from two clock readings and could differ.
        entry.Time = UtcFileTime(2024, 3, 5, 13, 7, 9, 42);

        std::wstring expected = c.expected;
        if ((c.fields & LineTime) != 0) {
            // Both sides use the same time text, so this proves its place and its comma, not its
            // content.
            expected = GetTimestampString(entry.Time) + L"," + expected;
        }
        EXPECT_EQ(FormatLogLine(entry, c.fields), expected);
    }
}

// Reads the time text back from a real line instead of asking GetTimestampString for it, so a
// wrong moment in the line cannot hide behind the same error in the expectation.
TEST(LogLine, TimeFieldLeadsWithTheTextOfTheEntrysTime) {
    LogEntry entry;
    entry.Message = L"m";
    entry.Time = RecentFileTime(1234);
    const std::wstring line = FormatLogLine(entry, LineTime | LineLevel);
    // Time text, comma, "INFO " with its comma, the message and CR LF: 39 characters. This is an
    // ASSERT because substr(29) below throws when the line is shorter than that.
    ASSERT_EQ(line.size(), 29u + 1 + 6 + 1 + 2) << line;
    EXPECT_EQ(ParseTimestampAsUtcTicks(line.substr(0, 29)), FileTimeToTicks(entry.Time));
    EXPECT_EQ(line.substr(29), L",INFO ,m\r\n");
}

// The entry's Time is left at its default, which this test relies on being zero. The clock is read
// on both sides of the call, so the shown moment must fall between the two readings.
TEST(LogLine, ZeroTimeShowsTheTimeOfWriting) {
    LogEntry entry;
    FILETIME before{};
    ::GetSystemTimeAsFileTime(&before);
    const std::wstring line = FormatLogLine(entry, LineTime);
    FILETIME after{};
    ::GetSystemTimeAsFileTime(&after);
    const std::uint64_t shown = ParseTimestampAsUtcTicks(line.substr(0, 29));
    // If the first reading is 5,000 ticks into a millisecond, the text may show the start of that
    // millisecond and so lie 5,000 ticks before it. One full millisecond covers the largest such
    // loss, 9,999 ticks.
    EXPECT_GE(shown + 10'000, FileTimeToTicks(before)) << line;
    // No allowance is needed here, since truncation can only move the shown moment back.
    EXPECT_LE(shown, FileTimeToTicks(after)) << line;
}

// --- level tags -------------------------------------------------------------------------

TEST(LevelTag, EveryLevelHasItsSixCharacterTag) {
    // The comma belongs to the tag, and shorter names are padded to five characters so that the
    // columns after them line up. Values outside the enumeration, on both sides and at the limits
    // of 32 bits, must give the same fallback tag.
    const struct {
        LogLevel level;
        const wchar_t* tag;
    } cases[] = {
        {LogLevel::Debug, L"DEBUG,"},
        {LogLevel::Info, L"INFO ,"},
        {LogLevel::Warning, L"WARN ,"},
        {LogLevel::Error, L"ERROR,"},
        {LogLevel::Critical, L"CRTCL,"},
        {LogLevel::None, L"NONE ,"},
        {static_cast<LogLevel>(6), L"UNKNW,"},
        {static_cast<LogLevel>(7), L"UNKNW,"},
        {static_cast<LogLevel>(std::numeric_limits<std::int32_t>::max()), L"UNKNW,"},
        {static_cast<LogLevel>(-1), L"UNKNW,"},
        {static_cast<LogLevel>(std::numeric_limits<std::int32_t>::min()), L"UNKNW,"},
    };
    for (const auto& c : cases) {
        // The number tells apart the rows that share the UNKNW tag.
        SCOPED_TRACE(static_cast<std::int32_t>(c.level));
        // Compares the characters; EXPECT_EQ would compare the two pointers.
        EXPECT_STREQ(details::GetLevelTag(c.level), c.tag);
    }
}

// --- the time text ----------------------------------------------------------------------

TEST(Timestamp, FormatsCalendarFieldsAndOffset) {
    // FormatTimestamp gets fields that are already local plus the offset's size and direction, so
    // these results hold in any zone. Year 7 checks the padding to four digits and lies before
    // 1601, where FILETIME begins, so the fields must be printed without a trip through FILETIME.
    const struct {
        SYSTEMTIME local;  // year, month, day of week, day, hour, minute, second, ms
        // The direction is kept apart from the unsigned hours and minutes: false with 9 and 45
        // gives -0945. A zero offset is written with a plus.
        bool ahead = true;
        unsigned hours;
        unsigned minutes = 0;
        const wchar_t* expected;
    } cases[] = {
        {.local = {2024, 3, 2, 5, 14, 7, 9, 42},
         .hours = 1,
         .expected = L"2024-03-05 14:07:09.042 +0100"},
        {.local = {2024, 3, 2, 5, 5, 37, 9, 42},
         .ahead = false,
         .hours = 3,
         .expected = L"2024-03-05 05:37:09.042 -0300"},
        {.local = {2024, 12, 2, 31, 23, 59, 59, 999},
         .hours = 5,
         .minutes = 30,
         .expected = L"2024-12-31 23:59:59.999 +0530"},
        {.local = {1601, 1, 1, 1, 0, 0, 0, 0},
         .hours = 0,
         .expected = L"1601-01-01 00:00:00.000 +0000"},
        {.local = {7, 1, 0, 2, 3, 4, 5, 6},
         .ahead = false,
         .hours = 9,
         .minutes = 45,
         .expected = L"0007-01-02 03:04:05.006 -0945"},
        {.local = {2024, 6, 0, 30, 12, 0, 0, 100},
         .hours = 14,
         .expected = L"2024-06-30 12:00:00.100 +1400"},
    };
    for (const auto& c : cases) {
        // PrintToString turns the wide text into something a narrow trace message can show.
        SCOPED_TRACE(testing::PrintToString(c.expected));
        const std::wstring text = details::FormatTimestamp(c.local, c.ahead, c.hours, c.minutes);
        EXPECT_EQ(text, c.expected);
        // ParseTimestampAsUtcTicks and the substr calls on whole lines depend on this fixed
        // length.
        EXPECT_EQ(text.size(), 29u) << text;
    }
}

TEST(Timestamp, ZeroTimeMeansNow) {
    FILETIME before{};
    ::GetSystemTimeAsFileTime(&before);
    const std::wstring text = GetTimestampString(FILETIME{});
    FILETIME after{};
    ::GetSystemTimeAsFileTime(&after);
    // The text holds milliseconds, truncated; allow that much below the start.
    const std::uint64_t shown = ParseTimestampAsUtcTicks(text);
    EXPECT_GE(shown + 10'000, FileTimeToTicks(before)) << text;
    EXPECT_LE(shown, FileTimeToTicks(after)) << text;
}

// The ages of 0, 1 and 999 ms exercise the millisecond field, 61,001 ms reaches into seconds and
// minutes, and 3,600,000 ms is one hour. Equality can be exact because RecentFileTime returns
// whole milliseconds.
TEST(Timestamp, KnownTimeShowsItsLocalCalendarFields) {
    // Whatever the zone of this process: the fields shown, moved back by the offset shown,
    // must give the moment that went in.
    for (const FILETIME time : {RecentFileTime(0), RecentFileTime(1), RecentFileTime(999),
                                RecentFileTime(61'001), RecentFileTime(3'600'000)}) {
        const std::wstring text = GetTimestampString(time);
        EXPECT_EQ(ParseTimestampAsUtcTicks(text), FileTimeToTicks(time)) << text;
    }
}

// Wine takes the zone from the TZ of the Unix process it runs in; a TZ placed in a Windows
// child's environment block does not reach it. So this role is started from outside with TZ
// set (see CMakeLists.txt), one test per zone, and its argument names the zone it expects.
// The zones keep one offset over the chosen dates, so the results do not depend on the day
// the test runs.
CHILD_ROLE(TimestampInZone) {
    // The first moment stays on 5 March in all three zones. 20:00 UTC is already 6 March at +0530,
    // and 01:00 UTC is still 4 March at -0300, so the date has to move with the hour in both
    // directions.
    const FILETIME moments[] = {UtcFileTime(2024, 3, 5, 8, 37, 9, 42),
                                UtcFileTime(2024, 3, 5, 20, 0, 0, 0),
                                UtcFileTime(2024, 3, 5, 1, 0, 0, 999)};
    const struct {
        const wchar_t* zone;
        // In the order of the moments above, since both arrays are read with the same index.
        const wchar_t* texts[3];
    } expectations[] = {
        {L"Asia/Kolkata",
         {L"2024-03-05 14:07:09.042 +0530", L"2024-03-06 01:30:00.000 +0530",
          L"2024-03-05 06:30:00.999 +0530"}},
        {L"America/Sao_Paulo",
         {L"2024-03-05 05:37:09.042 -0300", L"2024-03-05 17:00:00.000 -0300",
          L"2024-03-04 22:00:00.999 -0300"}},
        {L"UTC",
         {L"2024-03-05 08:37:09.042 +0000", L"2024-03-05 20:00:00.000 +0000",
          L"2024-03-05 01:00:00.999 +0000"}},
    };
    for (const auto& e : expectations) {
        if (argument == e.zone) {
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(testing::PrintToString(e.texts[i]));
                EXPECT_EQ(GetTimestampString(moments[i]), e.texts[i]);
            }
            // Says that the zone was found; texts that differ are reported by the EXPECT above.
            return 0;
        }
    }
    // A misspelt or new zone name must fail here, or the role would pass without comparing
    // anything.
    ADD_FAILURE() << "no expectations for this zone";
    return 1;
}

}  // namespace
