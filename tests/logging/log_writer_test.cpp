#include "logging/log_writer.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "logging/log_message.h"
#include "logging/logger.h"
#include "logging/logger_control.h"
#include "tests/logging/held_log_writes.h"
#include "tests/support/common/entry_tally.h"
#include "tests/support/common/file_io.h"
#include "tests/support/common/function_in_place.h"
#include "tests/support/common/parsed_log_line.h"
#include "tests/support/common/rotated_copies.h"
#include "tests/support/common/temp_dir.h"
#include "tests/support/common/wine_detect.h"
#include "tests/support/common/writer_thread.h"
#include "tests/support/gtest/child_role.h"
#include "tests/support/gtest/failing_allocation.h"
#include "tests/support/gtest/full_pipe.h"
#include "tests/support/gtest/joined_threads.h"
#include "tests/support/gtest/log_reader.h"
#include "tests/support/gtest/log_wait.h"
#include "tests/support/gtest/logger_in_folder.h"
#include "tests/support/gtest/logger_stops.h"
#include "winutil/identity.h"
#include "winutil/unique_handle.h"

namespace {

// One call of the report function, as plain data. The SID and the text are copied because the
// pointers passed in need not outlive the call; the source handle is kept only to be compared with
// null.
struct ReportedEvent {
    HANDLE source;
    WORD type;
    WORD category;
    DWORD id;
    std::vector<unsigned char> sid;
    WORD stringCount;
    DWORD dataSize;
    std::wstring text;
};

// Guards `reported`, which the writer's thread fills while the test's thread clears and takes it.
std::mutex reportedMutex;
std::vector<ReportedEvent> reported;

// Has the signature of ReportEventW, so it can stand in for it. It returns TRUE, so the writer
// sees a successful report.
BOOL WINAPI RecordEvent(HANDLE source, WORD type, WORD category, DWORD id, PSID sid,
                        WORD stringCount, DWORD dataSize, LPCWSTR* strings, LPVOID) {
    ReportedEvent event{source, type, category, id, {}, stringCount, dataSize, {}};
    if (sid != nullptr) {
        // A SID has no fixed size: it takes 8 bytes plus 4 for each sub-authority, so one with a
        // single sub-authority is 12 bytes long.
        const auto* bytes = static_cast<const unsigned char*>(sid);
        event.sid.assign(bytes, bytes + ::GetLengthSid(sid));
    }
    if (stringCount > 0 && strings != nullptr && strings[0] != nullptr) {
        // Only the first string is kept; the tests check through stringCount that there is just
        // one.
        event.text = strings[0];
    }
    // Taken only once the event is complete, so the copying above happens outside the lock.
    std::lock_guard lock(reportedMutex);
    reported.push_back(std::move(event));
    return TRUE;
}

// Diverts event reports for as long as it lives. Declare it before the logger: locals are
// destroyed in reverse order, so the writer has then stopped before the recording function is
// removed.
class RecordedEvents {
  public:
    RecordedEvents() {
        // Drops what an earlier test left behind before new reports can come in.
        std::lock_guard lock(reportedMutex);
        reported.clear();
        details::SetReportEventFunction(&RecordEvent);
    }
    ~RecordedEvents() { details::SetReportEventFunction(nullptr); }
    // Moves the events out and leaves the list empty, so a second call gives only what was
    // reported since. Stop the logger first to be sure of a full list.
    std::vector<ReportedEvent> Take() {
        std::lock_guard lock(reportedMutex);
        return std::exchange(reported, {});
    }
};

// Gives the SID of the process's user as bytes, for comparison with a recorded one. The returned
// vector is built before `owner` frees the memory it is copied from.
std::vector<unsigned char> ProcessSid() {
    PSID sid = nullptr;
    EXPECT_EQ(GetProcessUserSid(&sid), 0u);
    const UniqueCrtMemory owner(sid);
    const auto* bytes = static_cast<const unsigned char*>(sid);
    return {bytes, bytes + ::GetLengthSid(sid)};
}

TEST(StartLoggerThreadProc, ThrowsItsTextForANullArgument) {
    try {
        // The thrown object is a bare wide string, so a handler for std::exception would not catch
        // it.
        StartLoggerThreadProc(nullptr);
        FAIL() << "no exception";
    } catch (const wchar_t* text) {
        EXPECT_STREQ(text, L"StartLoggerThreadProc: arg0==NULL");
    }
}

TEST(EventTypeAndId, FollowTheLevel) {
    // By default a level that is not reported.
    struct Case {
        LogLevel level;
        bool reported = false;
        WORD type = 0;
        DWORD id = 0;
    };
    // Covers both sides of each boundary and numbers without a name. Levels below Info are not
    // reported, down to INT32_MIN, while None and the unnamed 7 count as errors with id 101, just
    // as Critical does.
    const Case cases[] = {
        {.level = static_cast<LogLevel>(-1)},
        {.level = LogLevel::Debug},
        {.level = LogLevel::Info, .reported = true, .type = EVENTLOG_INFORMATION_TYPE, .id = 103},
        {.level = LogLevel::Warning, .reported = true, .type = EVENTLOG_WARNING_TYPE, .id = 102},
        {.level = LogLevel::Error, .reported = true, .type = EVENTLOG_ERROR_TYPE, .id = 101},
        {.level = LogLevel::Critical, .reported = true, .type = EVENTLOG_ERROR_TYPE, .id = 101},
        {.level = LogLevel::None, .reported = true, .type = EVENTLOG_ERROR_TYPE, .id = 101},
        {.level = static_cast<LogLevel>(7),
         .reported = true,
         .type = EVENTLOG_ERROR_TYPE,
         .id = 101},
        {.level = static_cast<LogLevel>(INT32_MIN)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<std::int32_t>(c.level));
        WORD type = 0;
        DWORD id = 0;
        EXPECT_EQ(details::GetEventTypeAndId(c.level, type, id), c.reported);
        // For a level that is not reported only the return value counts; nothing is required of
        // type and id.
        if (c.reported) {
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(id, c.id);
        }
    }
}

TEST(EscapeEventLogText, TurnsEveryFirstInsertIntoAPlainText) {
    // An underscore goes between the percent sign and a 1, whatever follows: %12 becomes %_12
    // because it begins with %1, while %2 stays as it is.
    EXPECT_EQ(details::EscapeEventLogText(L"a %1 b %12 c %%1 %2"), L"a %_1 b %_12 c %%_1 %2");
    // Two inserts side by side: the search has to go on after a replacement and find the second
    // one too.
    EXPECT_EQ(details::EscapeEventLogText(L"%1%1"), L"%_1%_1");
    EXPECT_EQ(details::EscapeEventLogText(L"no inserts"), L"no inserts");
}

TEST(Writer, ReportsFromInfoUpWithTypeIdSidAndTheEscapedText) {
    RecordedEvents events;
    {
        TestLoggerInFolder logger({.defaultOutputs = OutputEventLog});
        // -1 lies below the minimum level Debug and never reaches the writer.
        for (int level : {-1, 0, 1, 2, 3, 4, 5, 7}) {
            LogMessage(static_cast<LogLevel>(level), L"ctx", L"level " + std::to_wstring(level));
        }
        LogMessage(LogLevel::Info, L"ctx", L" raw %1\r\n%12 ");
    }
    const auto got = events.Take();
    ASSERT_EQ(got.size(), 7u);
    const std::pair<WORD, DWORD> expected[] = {
        {EVENTLOG_INFORMATION_TYPE, 103}, {EVENTLOG_WARNING_TYPE, 102}, {EVENTLOG_ERROR_TYPE, 101},
        {EVENTLOG_ERROR_TYPE, 101},       {EVENTLOG_ERROR_TYPE, 101},   {EVENTLOG_ERROR_TYPE, 101},
        {EVENTLOG_INFORMATION_TYPE, 103}};
    const int levels[] = {1, 2, 3, 4, 5, 7};
    const std::vector<unsigned char> sid = ProcessSid();
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "event " << i);
        EXPECT_NE(got[i].source, nullptr);
        EXPECT_EQ(got[i].type, expected[i].first);
        EXPECT_EQ(got[i].id, expected[i].second);
        EXPECT_EQ(got[i].category, 0);
        EXPECT_EQ(got[i].stringCount, 1);
        EXPECT_EQ(got[i].dataSize, 0u);
        EXPECT_EQ(got[i].sid, sid);
        if (i < 6) {
            EXPECT_EQ(got[i].text, L"level " + std::to_wstring(levels[i]));
        }
    }
    // Neither trimmed nor cleaned of line breaks, only escaped.
    EXPECT_EQ(got[6].text, L" raw %_1\r\n%_12 ");
}

// A reading handle of an event log.
struct EventLogReadTraits {
    using pointer = HANDLE;
    // OpenEventLogW reports failure with null, not with INVALID_HANDLE_VALUE, and its handle is
    // closed by CloseEventLog instead of CloseHandle.
    static pointer Invalid() noexcept { return nullptr; }
    static void Close(pointer h) noexcept { ::CloseEventLog(h); }
};
using UniqueEventLogReader = UniqueResource<EventLogReadTraits>;

// Real Windows keeps what ReportEventW reports, so the record itself can be read back.
TEST(Writer, RecordsReachTheApplicationEventLog) {
    if (RunningUnderWine()) {
        GTEST_SKIP() << "Wine's event log records nothing";
    }
    const std::wstring text = L"record check " + std::to_wstring(::GetCurrentProcessId()) + L" " +
                              std::to_wstring(::GetTickCount64());
    {
        TestLoggerInFolder logger({.defaultOutputs = OutputEventLog});
        LogMessage(LogLevel::Warning, L"ctx", text + L" %1");
    }
    UniqueEventLogReader log(::OpenEventLogW(nullptr, L"Application"));
    ASSERT_TRUE(log) << ::GetLastError();
    std::vector<unsigned char> buffer(0x10000);
    bool found = false;
    // Newest first: the record is among the latest unless the log is very busy.
    for (int reads = 0; !found && reads < 256; ++reads) {
        DWORD read = 0;
        DWORD needed = 0;
        if (!::ReadEventLogW(log.get(), EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0,
                             buffer.data(), static_cast<DWORD>(buffer.size()), &read, &needed)) {
            if (::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
                buffer.resize(needed);
                continue;
            }
            break;
        }
        for (DWORD offset = 0; offset < read && !found;) {
            const unsigned char* start = buffer.data() + offset;
            const auto* record = reinterpret_cast<const EVENTLOGRECORD*>(start);
            const auto* strings = reinterpret_cast<const wchar_t*>(start + record->StringOffset);
            if (record->NumStrings == 1 && text + L" %_1" == strings) {
                found = true;
                EXPECT_EQ(record->EventType, EVENTLOG_WARNING_TYPE);
                EXPECT_EQ(record->EventID & 0xFFFF, 102u);
                EXPECT_EQ(record->EventCategory, 0);
                EXPECT_STREQ(reinterpret_cast<const wchar_t*>(record + 1), L"logging_tests");
                const std::vector<unsigned char> sid(
                    start + record->UserSidOffset,
                    start + record->UserSidOffset + record->UserSidLength);
                EXPECT_EQ(sid, ProcessSid());
            }
            offset += record->Length;
        }
    }
    EXPECT_TRUE(found) << "no record with the text " << testing::PrintToString(text);
}

TEST(Writer, WritesEveryEntryQueuedBeforeTheStopRequest) {
    TestLoggerInFolder logger({.lineFields = LineContext});
    LogMessage(LogLevel::Info, L"c", L"one");
    LogMessage(LogLevel::Debug, L"c", L"two");
    LogMessage(LogLevel::Error, L"c", L"three");
    StopLogger();
    const auto lines = ReadLog(logger.LogPath());
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"c,one", L"c,two", L"c,three"}));
}

TEST(Writer, UsesTheDefaultOutputsOfTheMomentItWrites) {
    RecordedEvents events;
    TestLoggerInFolder logger({.defaultOutputs = OutputFile});
    {
        // Held while submitting, so the writer cannot take the entry before the change.
        CriticalSectionGuard lock(LoggerLock());
        LogMessage(LogLevel::Info, L"c", L"late");
        logger.Apply({.defaultOutputs = OutputEventLog});
    }
    StopLogger();
    EXPECT_TRUE(ReadLogText(logger.LogPath()).empty());
    const auto got = events.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, L"late");
}

TEST(Writer, ShowsTheLineFieldsOfTheMomentItWrites) {
    TestLoggerInFolder logger;
    {
        // Held while submitting, so the writer cannot take the entry before the change.
        CriticalSectionGuard lock(LoggerLock());
        logger.Apply({.lineFields = kAllLineFields});
        LogMessage(LogLevel::Info, L"c", L"late");  // its time is captured
        // Time for a writer that read the settings before it took LoggerLock to do so.
        ::Sleep(kOtherThreadTimeMs);
        logger.Apply({.lineFields = kAllLineFields & ~LineTime});
    }
    StopLogger();
    const auto lines = ReadLog(logger.LogPath());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(L"INFO ,")) << testing::PrintToString(lines[0]);
    EXPECT_TRUE(lines[0].ends_with(L",c,late")) << testing::PrintToString(lines[0]);
}

TEST(Writer, AnEntryWithItsOwnOutputsGoesOnlyThere) {
    RecordedEvents events;
    TestLoggerInFolder logger({.lineFields = 0, .defaultOutputs = OutputFile | OutputEventLog});
    for (const auto& [outputs, text] :
         {std::pair{OutputFile, L"file only"}, std::pair{OutputEventLog, L"event only"}}) {
        auto entry = std::make_unique<LogEntry>();
        entry->Message = text;
        entry->Outputs = outputs;
        TheLogger().Queue.Push(std::move(entry));
    }
    StopLogger();
    EXPECT_EQ(ReadLog(logger.LogPath()), std::vector<std::wstring>{L"file only"});
    const auto got = events.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, L"event only");
}

// Fails as a refused RegisterEventSourceW would: null, with the reason in the thread's last error.
HANDLE WINAPI FailRegistration(LPCWSTR, LPCWSTR) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

TEST(Writer, ReportsNothingWithoutAnEventSource) {
    RecordedEvents events;
    details::SetRegisterEventSourceFunction(&FailRegistration);
    {
        TestLoggerInFolder logger({.lineFields = 0, .defaultOutputs = OutputFile | OutputEventLog});
        details::SetRegisterEventSourceFunction(nullptr);
        LogMessage(LogLevel::Error, L"c", L"file only");
        StopLogger();
        EXPECT_EQ(ReadLog(logger.LogPath()), std::vector<std::wstring>{L"file only"});
    }
    EXPECT_TRUE(events.Take().empty());
}

TEST(Writer, AStaleWakeUpIsPoppedPastAndTheNextEntryTaken) {
    TempDir dir;
    const std::wstring logPath = dir / L"tool.exe.log";
    const HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    // A logger of the test's own, whose queue event the test can signal.
    Logger local{.EventSource = UniqueEventSource(),
                 .WriterThread = UniqueHandle(),
                 .LineFields = 0,
                 .DefaultOutputs = OutputFile,
                 .LogFilePath = logPath,
                 .Queue = LogQueue(details::QueueHandles{
                     UniqueHandle(::CreateMutexW(nullptr, FALSE, nullptr)), UniqueHandle(event)})};
    Gate ended;
    TestJoinedThreads writer;
    writer.Start([&local, &ended] {
        local.LoggerThreadLoop();
        ended.Open();
    });

    // A wake-up with nothing queued. The event stays signalled until a wait takes it: one of
    // the test's own polls puts it back, so it turns unsignalled only once the writer took it.
    ASSERT_TRUE(::SetEvent(event));
    WaitUntil(
        [event] {
            if (::WaitForSingleObject(event, 0) == WAIT_OBJECT_0) {
                ::SetEvent(event);
                return false;
            }
            return true;
        },
        kStepLimitMs, "the writer to wait and take the wake-up");
    EXPECT_FALSE(ended.WaitFor(kQuietWaitMs))
        << "the writer ended on a wake-up with nothing queued";

    auto entry = std::make_unique<LogEntry>();
    entry->Message = L"after";
    local.Queue.Push(std::move(entry));
    local.Queue.Push(nullptr);
    writer.JoinWithin(kWorkLimitMs, "the writer to reach the stop request");
    EXPECT_EQ(ReadLog(logPath), std::vector<std::wstring>{L"after"});
}

TEST(Writer, WritesTheMarkWheneverTheFileIsEmpty) {
    TestLoggerInFolder logger({.lineFields = 0});
    LogMessage(LogLevel::Info, L"c", L"first");
    StopLogger();
    EXPECT_EQ(ReadLogText(logger.LogPath()),
              L"\xFEFF"
              L"first\r\n");

    // Someone empties the file between two entries.
    ASSERT_TRUE(WriteFileBytes(logger.LogPath(), ""));
    ASSERT_EQ(StartLogger(), 0u);
    LogMessage(LogLevel::Info, L"c", L"second");
    LogMessage(LogLevel::Info, L"c", L"third");
    StopLogger();
    EXPECT_EQ(ReadLogText(logger.LogPath()),
              L"\xFEFF"
              L"second\r\nthird\r\n");
}

TEST(Writer, RotatesOnlyAFileLargerThanTheMaximum) {
    // BOM + "aaaa\r\n": 2 + 12 bytes.
    TestLoggerInFolder logger({.lineFields = 0, .maxLogFileSize = 14});
    LogMessage(LogLevel::Info, L"c", L"aaaa");
    LogMessage(LogLevel::Info, L"c", L"bbbb");  // the file holds exactly the maximum: no rotation
    LogMessage(LogLevel::Info, L"c", L"cccc");  // now larger: rotated before this line
    StopLogger();

    EXPECT_EQ(ReadLogText(logger.LogPath()),
              L"\xFEFF"
              L"cccc\r\n");
    const auto copies = RotatedCopies(logger.LogPath());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadLogText(logger.Dir() / copies[0]),
              L"\xFEFF"
              L"aaaa\r\nbbbb\r\n");
}

TEST(Writer, AnUnopenableLogFileLosesOnlyTheFileLine) {
    RecordedEvents events;
    TestLoggerInFolder logger({.defaultOutputs = OutputFile | OutputEventLog});
    // A folder stands where the log file should be.
    ASSERT_TRUE(::CreateDirectoryW(logger.LogPath().c_str(), nullptr));
    LogMessage(LogLevel::Info, L"c", L"still reported");
    StopLogger();
    const auto got = events.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, L"still reported");
}

TEST(Writer, KeepsEachThreadsOrderWithManySubmitters) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    TestLoggerInFolder logger({.lineFields = LineThreadId | LineContext});
    TestJoinedThreads submitters;
    for (int t = 0; t < kThreads; ++t) {
        submitters.Start([t] {
            for (int i = 0; i < kPerThread; ++i) {
                LogMessage(LogLevel::Info, L"t" + std::to_wstring(t), std::to_wstring(i));
            }
        });
    }
    submitters.JoinWithin(kWorkLimitMs, "the submitting threads to finish");
    WaitUntilLogHolds(logger.LogPath(), kThreads * kPerThread, kWorkLimitMs);
    StopLogger();

    const auto lines = ReadLog(logger.LogPath());
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kPerThread));
    EntryTally tally(NumberedSources(kThreads), kPerThread);
    for (const std::wstring& line : lines) {
        const auto parsed = ParseLogLine(line, LineThreadId | LineContext);
        ASSERT_TRUE(parsed && parsed->context.starts_with(L"t")) << testing::PrintToString(line);
        tally.Add(std::stoul(parsed->context.substr(1)), std::stoul(parsed->message));
    }
    EXPECT_TRUE(tally.Whole()) << tally.Summary();
}

// The console step, seen from outside: a child writes through the logger with its standard
// streams redirected into files. Its argument: "levels" or "plain".
CHILD_ROLE(WriterConsole) {
    TestLoggerInFolder logger({.lineFields = argument == L"levels" ? kAllLineFields : ~LineLevel,
                               .defaultOutputs = OutputConsole | OutputFile});
    // A folder where the log file should be: the console must not care.
    ::CreateDirectoryW(logger.LogPath().c_str(), nullptr);
    // -1 lies below the minimum level Debug and never reaches the writer.
    for (int level : {-1, 0, 1, 2, 3, 4, 5, 7}) {
        LogMessage(static_cast<LogLevel>(level), L"ctx", L"L" + std::to_wstring(level) + L" %1 %s");
    }
    return 0;
}

// `mode` arrives in the child role as `argument`.
ChildResult RunConsoleChild(const std::wstring& mode) {
    return RunChildRole(L"WriterConsole", mode);
}

// Builds the expected console text: {2, 3} gives "L2 %1 %s\nL3 %1 %s\n". It holds the message
// alone, because the console shows no line fields even when they are turned on.
std::string Lines(std::initializer_list<int> levels) {
    std::string text;
    for (int level : levels) {
        text += "L" + std::to_string(level) + " %1 %s\n";
    }
    return text;
}

// What the child printed through the logger, without the test framework's own lines.
std::string LoggerOutput(const std::string& output) {
    std::string result;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // Moves past the line break, or to the end of the text if the last line has none. Either
        // way `end` lies beyond `start`, so the loop finishes.
        end = end == std::string::npos ? output.size() : end + 1;
        std::string line = output.substr(start, end - start);
        // Redirected output may end its lines with \r\n, while the expected text has only \n.
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        // Each message of the child begins with L, which is what tells its lines from those of the
        // test framework.
        if (line.starts_with("L")) {
            result += line;
        }
        start = end;
    }
    return result;
}

TEST(WriterConsole, SendsWarningsAndErrorsToStandardErrorWhileLevelsAreShown) {
    const ChildResult child = RunConsoleChild(L"levels");
    ASSERT_EQ(child.exitCode, 0u) << child.stdOut << child.stdErr;
    // Not every level from Warning up goes to standard error: 5 and 7 stay on standard output with
    // Debug and Info.
    EXPECT_EQ(LoggerOutput(child.stdOut), Lines({0, 1, 5, 7}));
    EXPECT_EQ(LoggerOutput(child.stdErr), Lines({2, 3, 4}));
}

TEST(WriterConsole, SendsEverythingToStandardOutputWithoutLevels) {
    const ChildResult child = RunConsoleChild(L"plain");
    ASSERT_EQ(child.exitCode, 0u) << child.stdOut << child.stdErr;
    // The same levels as before, now in one stream and in the order of submission; -1 is missing
    // from both.
    EXPECT_EQ(LoggerOutput(child.stdOut), Lines({0, 1, 2, 3, 4, 5, 7}));
    EXPECT_EQ(LoggerOutput(child.stdErr), "");
}

// A standard handle of the process replaced for the life of the object.
class StdHandleInPlace {
  public:
    StdHandleInPlace(DWORD which, HANDLE replacement) noexcept
        : which_(which), saved_(::GetStdHandle(which)) {
        ::SetStdHandle(which_, replacement);
    }
    ~StdHandleInPlace() { ::SetStdHandle(which_, saved_); }
    StdHandleInPlace(const StdHandleInPlace&) = delete;
    StdHandleInPlace& operator=(const StdHandleInPlace&) = delete;

  private:
    DWORD which_;
    HANDLE saved_;
};

TEST(WriterConsole, AConsoleThatTakesNothingHoldsNeitherTheLogLineNorAThreadThatLogs) {
    FullPipe pipe;
    const StdHandleInPlace output(STD_OUTPUT_HANDLE, pipe.WriteEnd());
    TestLoggerInFolder logger(
        {.lineFields = LineContext, .defaultOutputs = OutputConsole | OutputFile});
    const UniqueHandle writer = DuplicateWriterThread();
    ASSERT_TRUE(writer);
    LogMessage(LogLevel::Info, L"c", L"stalled");
    // The writer now waits in the entry's console step, for as long as nobody reads the pipe.
    WaitUntilLogHolds(logger.LogPath(), 1, kStepLimitMs);

    // Another thread logs and changes a setting meanwhile, which takes LoggerLock.
    auto other = StartOnThread([] {
        LogMessage(LogLevel::Info, L"c", L"meanwhile");
        CriticalSectionGuard lock(LoggerLock());
        return TheLogger().MinimumLevel;
    });
    if (!other.EndedWithin(kStepLimitMs)) {
        FailHungWait(kStepLimitMs, "a thread to log while the console takes nothing");
    }
    EXPECT_EQ(other.get(), LogLevel::Debug);

    // The stop meets a writer still at work: it waits its whole 15 s, then goes on.
    const auto stopStarted = std::chrono::steady_clock::now();
    StopLogger();
    const auto stopMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - stopStarted)
                            .count();
    EXPECT_GE(stopMs, 14'500) << "the stop gave up on the writer early";
    EXPECT_LE(stopMs, 60'000) << "the stop waited for the console";

    // The pipe breaks: the waiting write fails, and the writer goes on and ends at the stop.
    pipe.Break();
    if (::WaitForSingleObject(writer.get(), kWorkLimitMs) != WAIT_OBJECT_0) {
        FailHungWait(kWorkLimitMs, "the writer to end once its console broke");
    }
    EXPECT_EQ(ReadLog(logger.LogPath()), (std::vector<std::wstring>{L"c,stalled", L"c,meanwhile"}));
}

// The console step of the first entry reported to the event log runs out of memory: the
// report arms the failure of the writer thread's next allocation, the console step's.
std::atomic<bool> failNextConsoleStep{true};

BOOL WINAPI FailTheConsoleStepAfterThisReport(HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD,
                                              LPCWSTR*, LPVOID) {
    if (failNextConsoleStep.exchange(false)) {
        FailAllocation(0);
    }
    return TRUE;
}

// Its stdout holds the console lines; exit code 0 only when the allocation did fail.
CHILD_ROLE(ConsoleStepOutOfMemory) {
    const FunctionInPlace report(&details::SetReportEventFunction,
                                 &FailTheConsoleStepAfterThisReport);
    TestLoggerInFolder logger(
        {.lineFields = LineContext, .defaultOutputs = OutputConsole | OutputFile | OutputEventLog});
    // Longer than a string holds without the heap, so that the console step allocates.
    LogMessage(LogLevel::Info, L"c", L"first, a text too long to be stored in place");
    LogMessage(LogLevel::Info, L"c", L"second");
    WaitUntilLogHolds(logger.LogPath(), 2, kStepLimitMs);
    StopLogger();
    EXPECT_TRUE(AllocationFailed());
    EXPECT_EQ(ReadLog(logger.LogPath()),
              (std::vector<std::wstring>{L"c,first, a text too long to be stored in place",
                                         L"c,second"}));
    return 0;
}

TEST(WriterConsole, AConsoleStepOutOfMemoryLosesItsLineOnly) {
    const ChildResult child = RunChildRole(L"ConsoleStepOutOfMemory", L"");
    ASSERT_FALSE(child.timedOut);
    EXPECT_EQ(child.exitCode, 0u) << child.stdOut << child.stdErr;
    // The failed step wrote nothing; the writer went on with the next entry.
    EXPECT_NE(child.stdOut.find("second\r\n"), std::string::npos) << child.stdOut;
    EXPECT_EQ(child.stdOut.find("first"), std::string::npos) << child.stdOut;
}

// A log file that never answers: the writer waits in the file step of its first entry.
TEST(Writer, AFileStepThatDoesNotReturnHoldsNeitherTheStopNorAThreadThatLogs) {
    RecordedEvents events;
    TestLoggerInFolder logger(
        {.lineFields = LineContext, .defaultOutputs = OutputFile | OutputEventLog});
    HeldLogWrites held;
    const UniqueHandle writer = DuplicateWriterThread();
    ASSERT_TRUE(writer);
    LogMessage(LogLevel::Info, L"c", L"stuck");
    ASSERT_TRUE(held.WriteHeldWithin(kStepLimitMs)) << "the writer never reached its write";

    // Another thread logs and changes a setting meanwhile, which takes LoggerLock; it takes
    // milliseconds, and a thread held by the file step would be held for as long as it is.
    auto other = StartOnThread([] {
        LogMessage(LogLevel::Info, L"c", L"meanwhile");
        CriticalSectionGuard lock(LoggerLock());
        return TheLogger().MinimumLevel;
    });
    EXPECT_TRUE(other.EndedWithin(kWriterStopWaitMs))
        << "a thread that logs was held by the file step for the stop's whole bound";

    // The stop waits its bound for the writer and then goes on: it needs LoggerLock only for
    // moments. Its bound plus as long again is more than a loaded machine adds.
    constexpr DWORD kStopBoundMs = 2 * kWriterStopWaitMs;
    const ULONGLONG stopStarted = ::GetTickCount64();
    auto stop = StartOnThread([] {
        StopLogger();
        return true;
    });
    const bool stopReturned = stop.EndedWithin(kStopBoundMs);
    EXPECT_TRUE(stopReturned) << "StopLogger took longer than " << kStopBoundMs
                              << " ms with the file step held";
    // Looked at only when the stop is done: a file step that holds LoggerLock would hold this
    // test too.
    if (stopReturned) {
        const ULONGLONG stopMs = ::GetTickCount64() - stopStarted;
        EXPECT_GE(stopMs, kWriterStopWaitMs - 500) << "the stop gave up on the writer early";
        EXPECT_NE(::WaitForSingleObject(writer.get(), 0), static_cast<DWORD>(WAIT_OBJECT_0))
            << "the writer ended: the stop met no held file step";
        CriticalSectionGuard lock(LoggerLock());
        EXPECT_FALSE(TheLogger().WriterThread);
        EXPECT_FALSE(TheLogger().EventSource);
    }

    // Let go: the writer writes what it holds and what was queued before the stop, reports
    // nothing to the event source that the stop released, and ends at the stop request.
    held.LetGo();
    if (!stop.EndedWithin(kWorkLimitMs)) {
        FailHungWait(kWorkLimitMs, "StopLogger to return");
    }
    if (!other.EndedWithin(kWorkLimitMs)) {
        FailHungWait(kWorkLimitMs, "the thread that logged to return");
    }
    if (::WaitForSingleObject(writer.get(), kWorkLimitMs) != WAIT_OBJECT_0) {
        FailHungWait(kWorkLimitMs, "the writer to end once its log file answered");
    }
    EXPECT_EQ(other.get(), LogLevel::Debug);
    EXPECT_EQ(ReadLog(logger.LogPath()), (std::vector<std::wstring>{L"c,stuck", L"c,meanwhile"}));
    EXPECT_TRUE(events.Take().empty()) << "reported through a released event source";
}

// The file step of the first entry runs out of memory in its write.
std::atomic<bool> failNextLogWrite{true};
std::atomic<int> reportedEvents{0};

BOOL WINAPI RunOutOfMemoryInTheNextLogWrite(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written,
                                            LPOVERLAPPED overlapped) {
    if (failNextLogWrite.exchange(false)) {
        throw std::bad_alloc();
    }
    return ::WriteFile(file, data, bytes, written, overlapped);
}

BOOL WINAPI CountReport(HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD, LPCWSTR*, LPVOID) {
    ++reportedEvents;
    return TRUE;
}

// Its stdout holds the console lines; exit code 0 only when the write did fail and the rest
// arrived. An exception that left the writer would end the process in terminate.
CHILD_ROLE(FileStepOutOfMemory) {
    const FunctionInPlace write(&details::SetLogWriteFunction, &RunOutOfMemoryInTheNextLogWrite);
    const FunctionInPlace report(&details::SetReportEventFunction, &CountReport);
    TestLoggerInFolder logger(
        {.lineFields = LineContext, .defaultOutputs = OutputConsole | OutputFile | OutputEventLog});
    LogMessage(LogLevel::Info, L"c", L"first");
    LogMessage(LogLevel::Info, L"c", L"second");
    WaitUntilLogHolds(logger.LogPath(), 1, kStepLimitMs);
    StopAndAwaitTheWriter(kWorkLimitMs);
    EXPECT_FALSE(failNextLogWrite) << "the write never ran out of memory";
    EXPECT_EQ(reportedEvents.load(), 2);
    EXPECT_EQ(ReadLog(logger.LogPath()), std::vector<std::wstring>{L"c,second"});
    return 0;
}

TEST(Writer, AFileStepOutOfMemoryLosesItsLineOnly) {
    const ChildResult child = RunChildRole(L"FileStepOutOfMemory", L"");
    ASSERT_FALSE(child.timedOut);
    EXPECT_EQ(child.exitCode, 0u) << child.stdOut << child.stdErr;
    // The entry's console step still ran, and so did the next entry's.
    EXPECT_NE(child.stdOut.find("first\r\n"), std::string::npos) << child.stdOut;
    EXPECT_NE(child.stdOut.find("second\r\n"), std::string::npos) << child.stdOut;
}

}  // namespace
