// Awkward message texts: format directives and event-log inserts, control characters, line
// breaks and a message of a million characters. Nothing is expanded, the file line stays one
// line, the console shows the message as it is, and the event text has only "%1" escaped.

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logging/log_message.h"
#include "logging/log_writer.h"
#include "logging/logger.h"
#include "logging/logger_control.h"
#include "tests/support/common/function_in_place.h"
#include "tests/support/common/parsed_log_line.h"
#include "tests/support/gtest/child_role.h"
#include "tests/support/gtest/log_reader.h"
#include "tests/support/gtest/logger_in_folder.h"

namespace {

constexpr wchar_t kContext[] = L"ctx %s %d %1 %n %% {0}";

struct MessageCase {
    std::wstring message;
    std::wstring inFile;   // the message part of the file line
    std::wstring inEvent;  // the event's insertion string
};

// One message of 2^20 characters, built from a unit full of directives.
MessageCase MillionCharacters() {
    const std::wstring unit = L"%1 %s %d %n %% 100% %ls|";
    const std::wstring escaped = L"%_1 %s %d %n %% 100% %ls|";
    MessageCase c;
    while (c.message.size() + unit.size() <= (1u << 20)) {
        c.message += unit;
        c.inEvent += escaped;
    }
    const std::wstring end(static_cast<size_t>((1u << 20) - c.message.size()), L'e');
    c.message += end;
    c.inEvent += end;
    c.inFile = c.message;
    return c;
}

// ASCII only, so that the console's conversion under the C runtime's default locale keeps
// every character.
std::vector<MessageCase> MessageCases() {
    return {
        {L"%1 %2 %%1 %n %s %d %ls %x %p %% 100%", L"%1 %2 %%1 %n %s %d %ls %x %p %% 100%",
         L"%_1 %2 %%_1 %n %s %d %ls %x %p %% 100%"},
        {L"%1!s! %10 {0} %%%1 %1%1", L"%1!s! %10 {0} %%%1 %1%1", L"%_1!s! %_10 {0} %%%_1 %_1%_1"},
        {L"bell\x07 esc\x1B[31m red\x1B[0m \x01\x02\x7F \v\f end",
         L"bell\x07 esc\x1B[31m red\x1B[0m \x01\x02\x7F \v\f end",
         L"bell\x07 esc\x1B[31m red\x1B[0m \x01\x02\x7F \v\f end"},
        // Trimmed at both ends; an inner LF becomes a blank, every CR goes.
        {L" \t lead\r\nnext\rlone\n\ntwo, with a comma\n", L"lead nextlone  two, with a comma",
         L" \t lead\r\nnext\rlone\n\ntwo, with a comma\n"},
        MillionCharacters(),
    };
}

std::mutex eventsMutex;
std::vector<std::wstring> eventTexts;

BOOL WINAPI RecordEventText(HANDLE, WORD, WORD, DWORD, PSID, WORD count, DWORD, LPCWSTR* strings,
                            LPVOID) {
    std::lock_guard lock(eventsMutex);
    eventTexts.push_back(count == 1 && strings != nullptr && strings[0] != nullptr ? strings[0]
                                                                                   : L"(none)");
    return TRUE;
}

TEST(MessageInput, ReachesFileAndEventLogUnexpanded) {
    const std::vector<MessageCase> cases = MessageCases();
    eventTexts.clear();
    const FunctionInPlace recorded(&details::SetReportEventFunction, &RecordEventText);
    {
        TestLoggerInFolder logger(
            {.lineFields = kAllLineFields, .defaultOutputs = OutputFile | OutputEventLog});
        for (const MessageCase& c : cases) {
            LogMessage(LogLevel::Info, kContext, c.message);
        }
        StopLogger();
        const std::vector<std::wstring> lines = ReadLog(logger.LogPath());
        ASSERT_EQ(lines.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "message " << i);
            const auto parsed = ParseLogLine(lines[i]);
            ASSERT_TRUE(parsed);
            EXPECT_EQ(parsed->context, kContext);
            EXPECT_TRUE(parsed->message == cases[i].inFile)
                << testing::PrintToString(parsed->message.substr(0, 200));
        }
    }
    ASSERT_EQ(eventTexts.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "message " << i);
        EXPECT_TRUE(eventTexts[i] == cases[i].inEvent)
            << testing::PrintToString(eventTexts[i].substr(0, 200));
    }
}

CHILD_ROLE(MessageInputConsole) {
    TestLoggerInFolder logger({.defaultOutputs = OutputConsole});
    for (const MessageCase& c : MessageCases()) {
        LogMessage(LogLevel::Info, kContext, c.message);
    }
    return 0;
}

TEST(MessageInput, ReachesTheConsoleAsItIs) {
    const ChildResult child = RunChildRole(L"MessageInputConsole", L"");
    ASSERT_FALSE(child.timedOut);
    EXPECT_EQ(child.exitCode, 0u) << child.stdErr;
    for (const MessageCase& c : MessageCases()) {
        // The runtime's text mode writes each LF as CR LF.
        std::string expected;
        for (const wchar_t ch : c.message + L"\n") {
            if (ch == L'\n') {
                expected.push_back('\r');
            }
            expected.push_back(static_cast<char>(ch));
        }
        EXPECT_NE(child.stdOut.find(expected), std::string::npos)
            << testing::PrintToString(expected.substr(0, 200));
    }
}

}  // namespace
