// End-to-end runs of energyconv.exe: a copy of the tool in a fresh folder, with the fixture
// energy.dll a case needs beside it, started as its own process.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/crash_exit.h"
#include "tests/app/tool_folder.h"
#include "tests/support/common/build_tree.h"
#include "tests/support/common/child_process.h"
#include "tests/support/common/file_io.h"
#include "tests/support/common/parsed_log_line.h"
#include "tests/support/common/temp_dir.h"
#include "tests/support/common/wait_limits.h"
#include "tests/support/gtest/full_pipe.h"
#include "tests/support/gtest/joined_threads.h"
#include "tests/support/gtest/log_reader.h"
#include "tests/support/gtest/logger_in_folder.h"
#include "winutil/error_message.h"
#include "winutil/windows_api.h"

namespace {

// Messages of these tests are ASCII, and so are the system texts they quote under Wine.
std::string Ascii(const std::wstring& text) {
    std::string narrow;
    for (const wchar_t c : text) {
        EXPECT_LT(static_cast<unsigned>(c), 0x80u) << "not ASCII: " << testing::PrintToString(text);
        narrow.push_back(static_cast<char>(c));
    }
    return narrow;
}

// A line of the tool's own log: every field, the tag of a level the tool logs at (neither NONE
// nor UNKNW), and the context "main".
ParsedLogLine ParseLine(const std::wstring& line) {
    const std::optional<ParsedLogLine> parsed = ParseLogLine(line);
    EXPECT_TRUE(parsed && parsed->tag != L"NONE " && parsed->tag != L"UNKNW" &&
                parsed->context == L"main")
        << testing::PrintToString(line);
    return parsed.value_or(ParsedLogLine{});
}

// The only line of a log that one run wrote.
ParsedLogLine OnlyLine(const std::wstring& logPath) {
    const std::vector<std::wstring> lines = ReadLog(logPath);
    EXPECT_EQ(lines.size(), 1u);
    return lines.empty() ? ParsedLogLine{} : ParseLine(lines.back());
}

void ExpectErrorRun(const ChildResult& run, DWORD code, const std::wstring& message,
                    const std::wstring& logPath) {
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, code);
    EXPECT_EQ(run.stdOut, "");
    EXPECT_EQ(WithoutCarriageReturns(run.stdErr), WithoutCarriageReturns(Ascii(message) + "\n"));
    const ParsedLogLine line = OnlyLine(logPath);
    EXPECT_EQ(line.tag, L"ERROR");
    // The file line is trimmed and holds no line break.
    std::wstring expected = message;
    std::erase(expected, L'\r');
    EXPECT_EQ(line.message, expected);
}

constexpr wchar_t kUsage[] = L"Incorrect command line parameters (expected: source target)";

TEST(ToolRun, WrongArgumentCountGives87AndLoadsNothing) {
    const std::vector<std::vector<std::wstring>> argumentLists = {
        {}, {L"only-source"}, {L"a", L"b", L"c"}};
    for (const auto& args : argumentLists) {
        SCOPED_TRACE(testing::PrintToString(args));
        ToolFolder tool(ENERGYCONV_FIXTURE_LOAD_MARKER);
        ExpectErrorRun(tool.Run(args), ERROR_INVALID_PARAMETER, kUsage, tool.LogPath());
        EXPECT_EQ(::GetFileAttributesW((tool / L"loaded.marker").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST(ToolRun, ArgumentsReachTheFunctionUnchanged) {
    const std::vector<std::vector<std::wstring>> argumentLists = {
        {L"", L""},
        {L"C:\\my dossiers\\plant 7.txt", L" target with blanks "},
        {L"Z\u00E4hlerst\u00E4nde \u20AC.txt", L"\u30BF\u30FC\u30B2\u30C3\u30C8\U0001F50B.html"},
    };
    for (const auto& args : argumentLists) {
        SCOPED_TRACE(testing::PrintToString(args));
        ToolFolder tool(ENERGYCONV_FIXTURE_RECORDER);
        const ChildResult run = tool.Run(args);
        EXPECT_EQ(run.exitCode, 0u);
        std::wstring expected = args[0];
        expected.push_back(L'\0');
        expected += args[1];
        expected.push_back(L'\0');
        EXPECT_EQ(Utf16LeToWide(ReadFileBytes(tool / L"arguments.bin")), expected);
    }
}

TEST(ToolRun, LoadFailureGivesTheLoadError) {
    const struct {
        const char* name;
        const char* fixture;  // null: no energy.dll beside the tool
        DWORD code;
    } cases[] = {
        {"NoLibrary", nullptr, ERROR_MOD_NOT_FOUND},
        {"DllMainFails", ENERGYCONV_FIXTURE_INIT_FAILS, ERROR_DLL_INIT_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFolder tool(c.fixture);
        ExpectErrorRun(tool.Run({L"in.txt", L"out.html"}), c.code,
                       L"LoadLibrary failed with: " + GetErrorMessage(c.code), tool.LogPath());
    }
}

TEST(ToolRun, LibraryInTheWorkingFolderIsNotLoaded) {
    ToolFolder tool;
    TempDir working;
    ASSERT_TRUE(::CopyFileW(BuildTreePath(ENERGYCONV_FIXTURE_LOAD_MARKER).c_str(),
                            (working / L"energy.dll").c_str(), TRUE));
    ChildOptions options;
    options.workingDirectory = working.Path();
    const ChildResult run = RunChild(tool.Exe(), {L"in.txt", L"out.html"}, options);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(::GetFileAttributesW((working / L"loaded.marker").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(ToolRun, LibraryFoundOnlyAlongPathIsNotLoaded) {
    ToolFolder tool;
    TempDir onPath;
    ASSERT_TRUE(::CopyFileW(BuildTreePath(ENERGYCONV_FIXTURE_LOAD_MARKER).c_str(),
                            (onPath / L"energy.dll").c_str(), TRUE));
    std::wstring path = onPath.Path();
    if (const wchar_t* inherited = _wgetenv(L"PATH"); inherited != nullptr) {
        path += L";" + std::wstring(inherited);
    }
    ExpectErrorRun(tool.Run({L"in.txt", L"out.html"}, {{L"PATH", path}}), ERROR_MOD_NOT_FOUND,
                   L"LoadLibrary failed with: " + GetErrorMessage(ERROR_MOD_NOT_FOUND),
                   tool.LogPath());
    EXPECT_EQ(::GetFileAttributesW((onPath / L"loaded.marker").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(ToolRun, MissingExportGives127) {
    ToolFolder tool(ENERGYCONV_FIXTURE_NO_EXPORT);
    ExpectErrorRun(tool.Run({L"in.txt", L"out.html"}), ERROR_PROC_NOT_FOUND,
                   L"Function ConvertEnergyDossier not found", tool.LogPath());
}

TEST(ToolRun, FailedConversionExitsWithTheFunctionsResult) {
    const struct {
        const char* name;
        const char* result;
        DWORD code;
        std::wstring text;
    } cases[] = {
        {.name = "AccessDenied",
         .result = "0x80070005",
         .code = 0x80070005,
         .text = GetErrorMessage(0x80070005)},
        {.name = "FileNotFound",
         .result = "2",
         .code = ERROR_FILE_NOT_FOUND,
         .text = GetErrorMessage(ERROR_FILE_NOT_FOUND)},
        {.name = "AdsiCode",
         .result = "0x80005000",
         .code = 0x80005000,
         .text = L"E_ADS_BAD_PATHNAME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFolder tool(ENERGYCONV_FIXTURE_RESULT);
        ASSERT_TRUE(WriteFileBytes(tool / L"result.txt", c.result));
        ExpectErrorRun(tool.Run({L"in.txt", L"out.html"}), c.code,
                       L"ConvertEnergyDossier failed with: " + c.text, tool.LogPath());
    }
}

// An exception thrown inside the library unwinds through its export into the tool's
// handlers: a script must not read success, since no target was written.
TEST(ToolRun, ExceptionFromTheLibraryGives1627) {
    const struct {
        const char* name;
        const char* fixture;
        std::wstring message;
    } cases[] = {
        {"Standard", ENERGYCONV_FIXTURE_THROWS_STANDARD,
         L"Exception 1c: the dossier broke the library"},
        {"WideText", ENERGYCONV_FIXTURE_THROWS_WIDE_TEXT, L"Exception 1a: the library gave up"},
        {"Int", ENERGYCONV_FIXTURE_THROWS_INT, L"Exception 1d: an exception of an unknown type"},
        {"NarrowText", ENERGYCONV_FIXTURE_THROWS_NARROW_TEXT, L"Exception 1d: conversion aborted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFolder tool(c.fixture);
        ExpectErrorRun(tool.Run({L"in.txt", L"out.html"}), ERROR_FUNCTION_FAILED, c.message,
                       tool.LogPath());
    }
}

// A structured exception inside the library is no C++ exception: no handler of the tool may
// take it for one and report an exit code of its own, least of all success. The run ends at
// once with the system's code (1627 for a code of 0, which would read as success) and one
// line on standard error; no debugger starts and prints its dump, and nothing is logged, since
// the process may be broken.
// A child run's whole limit, held lower for a crashed run: a run that never ends (Wine's
// debugger after a stack overflow) should fail its own row, and every row within ctest's time.
constexpr DWORD kCrashedRunLimitMs = kWorkLimitMs / 4;

TEST(ToolRun, ACrashInsideTheLibraryEndsTheRunWithItsCodeAndOneLine) {
    const struct {
        const char* name;
        const char* fixture;
        DWORD code;
        const char* line;
    } cases[] = {
        {"NullPointerWrite", ENERGYCONV_FIXTURE_CRASHES, EXCEPTION_ACCESS_VIOLATION,
         "Exception 0xC0000005: the run ends with this code\r\n"},
        {"StackOverflow", ENERGYCONV_FIXTURE_OVERFLOWS_STACK, EXCEPTION_STACK_OVERFLOW,
         "Exception 0xC00000FD: the run ends with this code\r\n"},
        {"RaisedCode", ENERGYCONV_FIXTURE_RAISES, 0xE0C0FFEE,
         "Exception 0xE0C0FFEE: the run ends with this code\r\n"},
        {"RaisedZero", ENERGYCONV_FIXTURE_RAISES_ZERO, ERROR_FUNCTION_FAILED,
         "Exception 0x00000000: the run ends with code 1627\r\n"},
        // Another compiler's C++ exception: this build's runtime does not handle its code.
        {"VisualCppThrow", ENERGYCONV_FIXTURE_VISUAL_CPP_THROW, 0xE06D7363,
         "Exception 0xE06D7363: the run ends with this code\r\n"},
        {"VisualCppThrowOnALibraryThread", ENERGYCONV_FIXTURE_THREAD_VISUAL_CPP_THROW, 0xE06D7363,
         "Exception 0xE06D7363: the run ends with this code\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFolder tool(c.fixture);
        // Without the tool's own ending, Wine's debugger never ends a run whose stack overflowed.
        const ChildResult run = tool.Run({L"in.txt", L"out.html"}, {}, kCrashedRunLimitMs);
        EXPECT_FALSE(run.timedOut)
            << "the crashed run did not end within " << kCrashedRunLimitMs << " ms";
        EXPECT_EQ(run.exitCode, c.code);
        EXPECT_EQ(run.stdErr, c.line);
        EXPECT_EQ(run.stdOut, "");
        EXPECT_EQ(ReadLog(tool.LogPath()).size(), 0u);
    }
}

// The tool started in its own folder with `standardError` and NUL for the other two streams;
// waiting for it is the caller's.
UniqueHandle StartWithStandardError(const ToolFolder& tool, HANDLE standardError) {
    ChildOptions inItsFolder;
    inItsFolder.workingDirectory = tool / L"";
    StartedChild run;
    EXPECT_EQ(StartChild(tool.Exe(), {L"in.txt", L"out.html"}, {.error = standardError},
                         inItsFolder, run),
              0u);
    return std::move(run.process);
}

// A standard error that does not take the crash line (a parent that reads only after the
// child has ended) must not keep the run from ending with the crash's code. The line's write
// has about a second; the rest of this bound is for starting a process on a loaded machine.
TEST(ToolRun, ACrashEndsWithItsCodeWhenStandardErrorTakesNothing) {
    constexpr DWORD kEndsWithinMs = 10'000;
    ToolFolder tool(ENERGYCONV_FIXTURE_CRASHES);
    const FullPipe standardError;
    const UniqueHandle run = StartWithStandardError(tool, standardError.WriteEnd());
    ASSERT_TRUE(run);
    const DWORD waited = ::WaitForSingleObject(run.get(), kEndsWithinMs);
    if (waited != WAIT_OBJECT_0) {
        ::TerminateProcess(run.get(), 0xDEAD);
        ::WaitForSingleObject(run.get(), kStepLimitMs);
    }
    EXPECT_EQ(waited, WAIT_OBJECT_0)
        << "the crashed run did not end within " << kEndsWithinMs << " ms";
    DWORD exitCode = 0;
    EXPECT_TRUE(::GetExitCodeProcess(run.get(), &exitCode));
    EXPECT_EQ(exitCode, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

// The ways a fixture "races" ends the run at once from two threads (race.txt beside it).
enum class Race : char {
    CrashWhileReturning = '1',
    CrashWhileRaising = '2',
    ThrowWhileReturning = '3',
    ThrowWhileCrashing = '4',
};

std::unique_ptr<ToolFolder> RaceFolder(Race race) {
    auto tool = std::make_unique<ToolFolder>(ENERGYCONV_FIXTURE_RACES);
    EXPECT_TRUE(WriteFileBytes(*tool / L"race.txt", std::string(1, static_cast<char>(race))));
    return tool;
}

// Runs of a race, started at once in rounds, so that the two endings meet at other moments.
constexpr int kRaceRounds = 4;
constexpr int kRunsPerRound = 5;

// The run's exit code once it has ended within `limitMs`; a run still going fails the test
// and is ended.
DWORD ExitCodeWithin(HANDLE run, DWORD limitMs) {
    const DWORD waited = ::WaitForSingleObject(run, limitMs);
    if (waited != WAIT_OBJECT_0) {
        ::TerminateProcess(run, 0xDEAD);
        ::WaitForSingleObject(run, kStepLimitMs);
        ADD_FAILURE() << "the run did not end within " << limitMs << " ms";
    }
    DWORD exitCode = 0xDEAD;
    EXPECT_TRUE(::GetExitCodeProcess(run, &exitCode)) << ::GetLastError();
    return exitCode;
}

// A crash under way decides how the run ends, even while the library's export returns 0 on
// the main thread and the run logs its success, stops and returns: with a standard error
// that takes nothing, the crash's line waits its bound, and that must not let the run end
// with 0. The same for a C++ runtime's ending, which the run's own must not overtake.
TEST(ToolRun, ACrashUnderWayEndsTheRunAsItselfWhileTheExportReturns0) {
    const struct {
        const char* name;
        Race race;
        DWORD code;
    } cases[] = {
        {"Crash", Race::CrashWhileReturning, EXCEPTION_ACCESS_VIOLATION},
        {"CppException", Race::ThrowWhileReturning, details::kCppRuntimeExitCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < kRaceRounds; ++round) {
            std::vector<std::unique_ptr<ToolFolder>> tools;
            std::vector<std::unique_ptr<FullPipe>> pipes;
            std::vector<UniqueHandle> runs;
            for (int i = 0; i < kRunsPerRound; ++i) {
                tools.push_back(RaceFolder(c.race));
                pipes.push_back(std::make_unique<FullPipe>());
            }
            for (int i = 0; i < kRunsPerRound; ++i) {
                runs.push_back(StartWithStandardError(*tools[i], pipes[i]->WriteEnd()));
                ASSERT_TRUE(runs.back());
            }
            // One limit for the round's runs, which run at once.
            const ULONGLONG started = ::GetTickCount64();
            for (int i = 0; i < kRunsPerRound; ++i) {
                const ULONGLONG waited = ::GetTickCount64() - started;
                const DWORD left = waited < kCrashedRunLimitMs
                                       ? static_cast<DWORD>(kCrashedRunLimitMs - waited)
                                       : 0;
                EXPECT_EQ(ExitCodeWithin(runs[i].get(), left), c.code)
                    << "round " << round << ", run " << i;
            }
        }
    }
}

// Two endings at once on two threads, standard error a plain pipe: the run ends with the
// code that its one line names (a crash against a crash), or with the C++ runtime's code and
// its text and no line of ours (a crash against a handed-off C++ exception); never with the
// other code, and never without a line.
TEST(ToolRun, TwoCrashesAtOnceEndTheRunWithTheCodeOfItsOneLine) {
    const auto crashLine = [](DWORD code) {
        char line[kCrashLineCapacity];
        return std::string(line, details::FormatCrashLine({code, code}, line));
    };
    const std::string terminateText =
        "terminate called after throwing an instance of 'std::runtime_error'\n";
    const struct {
        const char* name;
        Race race;
        DWORD cppRuntimeCode;  // 0: two crashes
    } cases[] = {
        {"CrashAndRaisedCode", Race::CrashWhileRaising, 0},
        {"CppExceptionAndCrash", Race::ThrowWhileCrashing, details::kCppRuntimeExitCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < kRaceRounds; ++round) {
            std::vector<std::unique_ptr<ToolFolder>> tools;
            std::vector<ChildResult> results(kRunsPerRound);
            for (int i = 0; i < kRunsPerRound; ++i) {
                tools.push_back(RaceFolder(c.race));
            }
            {
                TestJoinedThreads runs;
                for (int i = 0; i < kRunsPerRound; ++i) {
                    runs.Start([&, i] {
                        results[i] =
                            tools[i]->Run({L"in.txt", L"out.html"}, {}, kCrashedRunLimitMs);
                    });
                }
                runs.JoinWithin(kWorkLimitMs, "a round of runs");
            }
            for (int i = 0; i < kRunsPerRound; ++i) {
                SCOPED_TRACE(testing::Message() << "round " << round << ", run " << i);
                const ChildResult& run = results[i];
                EXPECT_FALSE(run.timedOut);
                if (c.cppRuntimeCode != 0 && run.exitCode == c.cppRuntimeCode) {
                    const std::string standardError = WithoutCarriageReturns(run.stdErr);
                    EXPECT_EQ(standardError.substr(0, terminateText.size()), terminateText);
                    EXPECT_EQ(standardError.find("Exception 0x"), std::string::npos)
                        << standardError;
                    continue;
                }
                EXPECT_TRUE(run.exitCode == EXCEPTION_ACCESS_VIOLATION ||
                            (c.cppRuntimeCode == 0 && run.exitCode == 0xE0000001))
                    << std::hex << run.exitCode;
                EXPECT_EQ(run.stdErr, crashLine(run.exitCode));
            }
        }
    }
}

// A C++ runtime's own ending that blocks (its terminate's message on a standard error that
// takes nothing, holding the stream lock its exit needs too) is bounded as the crash line
// is: the run ends with the runtime's code once the hand-off's bound has passed. The margin
// beyond the bound is for starting a process on a loaded machine.
TEST(ToolRun, ACppRuntimesEndingThatBlocksOnStandardErrorEndsWith3WithinItsBound) {
    constexpr DWORD kMarginMs = 15'000;
    constexpr DWORD kEndsWithinMs = details::kHandOffWaitMs + kMarginMs;
    ToolFolder tool(ENERGYCONV_FIXTURE_THREAD_THROWS);
    const FullPipe standardError;
    const UniqueHandle run = StartWithStandardError(tool, standardError.WriteEnd());
    ASSERT_TRUE(run);
    EXPECT_EQ(ExitCodeWithin(run.get(), kEndsWithinMs), details::kCppRuntimeExitCode)
        << "bound " << details::kHandOffWaitMs << " ms, margin " << kMarginMs << " ms";
}

// A library may end the run through its C++ runtime: an exception that escapes a thread of its
// own reaches terminate, and abort() ends the run at once. Either way the runtime's exit code 3
// ends the run and what the runtime writes is all there is: the tool's filter must not take
// the runtime's own exception for a crash, and no debugger starts (Wine's writes its dump to
// standard output and "wine: Unhandled exception ..." to standard error).
TEST(ToolRun, ALibraryEndingTheRunThroughItsCppRuntimeEndsWith3) {
    const struct {
        const char* name;
        const char* fixture;
        // What standard error begins with, where the runtime says so. GCC's terminate names the
        // exception and its text; Visual C++'s says nothing, and neither does Wine's abort().
        std::string standardError;
    } cases[] = {
#ifdef _MSC_VER
        {"ExceptionEscapesALibraryThread", ENERGYCONV_FIXTURE_THREAD_THROWS, ""},
#else
        {"ExceptionEscapesALibraryThread", ENERGYCONV_FIXTURE_THREAD_THROWS,
         "terminate called after throwing an instance of 'std::runtime_error'\n"
         "  what():  worker gave up\n"},
#endif
        {"Abort", ENERGYCONV_FIXTURE_ABORTS, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFolder tool(c.fixture);
        const ChildResult run = tool.Run({L"in.txt", L"out.html"});
        EXPECT_FALSE(run.timedOut) << "the run did not end";
        EXPECT_EQ(run.exitCode, 3u);
        const std::string standardError = WithoutCarriageReturns(run.stdErr);
        EXPECT_EQ(standardError.substr(0, c.standardError.size()), c.standardError);
        EXPECT_EQ(standardError.find("Exception 0x"), std::string::npos) << standardError;
        EXPECT_EQ(standardError.find("Unhandled exception"), std::string::npos) << standardError;
        EXPECT_EQ(run.stdOut, "");
    }
}

TEST(ToolRun, SuccessSaysSoOnStandardOutput) {
    ToolFolder tool(ENERGYCONV_FIXTURE_RESULT);
    ASSERT_TRUE(WriteFileBytes(tool / L"result.txt", "0"));
    const ChildResult run = tool.Run({L"in.txt", L"out.html"});
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(WithoutCarriageReturns(run.stdOut), "Finished successfully\n");
    EXPECT_EQ(run.stdErr, "");
    const ParsedLogLine line = OnlyLine(tool.LogPath());
    EXPECT_EQ(line.tag, L"INFO ");
    EXPECT_EQ(line.message, L"Finished successfully");
}

TEST(ToolRun, EachRunAppendsOneLineToTheLogBesideTheExe) {
    ToolFolder tool(ENERGYCONV_FIXTURE_RESULT);
    ASSERT_TRUE(WriteFileBytes(tool / L"result.txt", "0"));
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(tool.Run({L"in.txt", L"out.html"}).exitCode, 0u);
        EXPECT_EQ(ReadLog(tool.LogPath()).size(), static_cast<size_t>(run + 1));
    }
    EXPECT_EQ(tool.Run({}).exitCode, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const std::string bytes = ReadFileBytes(tool.LogPath());
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::vector<std::wstring> lines = ReadLog(tool.LogPath());
    ASSERT_EQ(lines.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ParseLine(lines[i]).message, L"Finished successfully");
    }
    EXPECT_EQ(ParseLine(lines[3]).tag, L"ERROR");
}

TEST(ToolRun, UnwritableLogChangesNeitherExitCodeNorConsole) {
    ToolFolder tool(ENERGYCONV_FIXTURE_RESULT);
    ASSERT_TRUE(WriteFileBytes(tool / L"result.txt", "5"));
    ASSERT_TRUE(::CreateDirectoryW(tool.LogPath().c_str(), nullptr));
    const ChildResult run = tool.Run({L"in.txt", L"out.html"});
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(run.stdOut, "");
    EXPECT_EQ(WithoutCarriageReturns(run.stdErr),
              WithoutCarriageReturns(Ascii(L"ConvertEnergyDossier failed with: " +
                                           GetErrorMessage(ERROR_ACCESS_DENIED)) +
                                     "\n"));
}

TEST(ToolRun, SlowConversionStillGetsItsLineWritten) {
    ToolFolder tool(ENERGYCONV_FIXTURE_SLOW);
    ASSERT_TRUE(WriteFileBytes(tool / L"delay.txt", "1500"));
    const ChildResult run = tool.Run({L"in.txt", L"out.html"});
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_NE(::GetFileAttributesW((tool / L"returned.marker").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(OnlyLine(tool.LogPath()).message, L"Finished successfully");
}

}  // namespace
