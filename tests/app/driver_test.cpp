#include "app/driver.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/exception/all.hpp>
#include <boost/format.hpp>
#include <boost/throw_exception.hpp>
#include <gtest/gtest.h>

#include "app/invalid_parameter.h"
#include "logging/log_options.h"
#include "logging/logger.h"
#include "logging/logger_control.h"
#include "tests/support/common/logger_settings_guard.h"
#include "tests/support/common/queue_capture.h"
#include "tests/support/common/temp_dir.h"
#include "tests/support/gtest/child_role.h"
#include "tests/support/gtest/failing_allocation.h"
#include "winutil/text_encoding.h"

namespace {

// What the system's ANSI code page makes of `text`.
std::wstring AnsiText(const char* text) {
    std::wstring wide;
    EXPECT_EQ(MultiByteToWide(text, CP_ACP, /*strict=*/false, wide), 0u);
    return wide;
}

// A narrow text with a byte of 0x80 to 0x9F that the ANSI code page reads as a character other
// than the one of the byte's value (0x80 is the euro sign in code page 1252), so that reading
// the text in the code page and widening it byte by byte give two texts on any code page.
const char* TextTheCodePageReadsItsOwnWay() {
    static const std::string text = [] {
        for (int byte = 0x80; byte <= 0x9F; ++byte) {
            const std::string candidate = {'Z', static_cast<char>(byte), '7'};
            if (AnsiText(candidate.c_str()) !=
                std::wstring{L'Z', static_cast<wchar_t>(byte), L'7'}) {
                return candidate;
            }
        }
        ADD_FAILURE() << "the ANSI code page reads 0x80 to 0x9F as U+0080 to U+009F";
        return std::string{'Z', '\x80', '7'};
    }();
    return text.c_str();
}

// A run with replaced steps. The logger is marked running without a writer thread, so the
// test reads the entries the run queued; the logger's start and stop are only counted.
struct DriverRun {
    DriverRun() {
        steps.startLogger = [this] {
            ++starts;
            return ERROR_SUCCESS;
        };
        steps.stopLogger = [this] {
            ++stops;
            CriticalSectionGuard lock(LoggerLock());
            outputsAtStop = TheLogger().DefaultOutputs;
            levelAtStop = TheLogger().MinimumLevel;
        };
        steps.loadLibrary = [this] {
            ++loads;
            return loadResult;
        };
        steps.findFunction = [this] { return found; };
        steps.convert = [this](const std::wstring& source, const std::wstring& target) {
            received = {source, target};
            return convertResult;
        };
        steps.errorText = [](DWORD code) { return L"text of " + std::to_wstring(code); };
    }

    // A run installs its invalid-parameter handler and the user's locale; both go back, so
    // that no other test of this binary runs with them.
    ~DriverRun() {
        _set_invalid_parameter_handler(handlerBefore);
        _wsetlocale(LC_ALL, localeBefore.c_str());
    }

    // The steps capture this object.
    DriverRun(const DriverRun&) = delete;
    DriverRun& operator=(const DriverRun&) = delete;

    int Run(std::vector<const wchar_t*> args) {
        std::vector<const wchar_t*> argv{L"energyconv.exe"};
        argv.insert(argv.end(), args.begin(), args.end());
        const int argc = static_cast<int>(argv.size());
        argv.push_back(nullptr);
        return RunConverter(argc, argv.data(), steps);
    }

    const _invalid_parameter_handler handlerBefore = _get_invalid_parameter_handler();
    const std::wstring localeBefore = _wsetlocale(LC_ALL, nullptr);
    AcceptingLogger logger;
    DriverSteps steps;
    int starts = 0;
    int stops = 0;
    int loads = 0;
    DWORD loadResult = ERROR_SUCCESS;
    bool found = true;
    DWORD convertResult = ERROR_SUCCESS;
    std::optional<std::pair<std::wstring, std::wstring>> received;
    std::uint32_t outputsAtStop = 0;
    LogLevel levelAtStop = LogLevel::None;
};

// Tables of runs build a fresh DriverRun per row; a test of its own gets one here.
class DriverTest : public testing::Test, public DriverRun {
  protected:
    using DriverRun::Run;
};

// A row names what its run does otherwise than load the library, find the function and get a
// result of 0 from it with two arguments.
struct OutcomeCase {
    const char* name;
    std::vector<const wchar_t*> args = {L"a", L"b"};
    DWORD loadResult = 0;
    bool found = true;
    DWORD convertResult = 0;
    DWORD exitCode;
    LogLevel level = LogLevel::Error;
    std::wstring message;
    bool loads = true;
};

TEST(DriverOutcome, LogsOneEntryAndExitsWithItsCode) {
    constexpr wchar_t kUsage[] = L"Incorrect command line parameters (expected: source target)";
    const OutcomeCase cases[] = {
        {.name = "NoArguments", .args = {}, .exitCode = 87, .message = kUsage, .loads = false},
        {.name = "OneArgument", .args = {L"a"}, .exitCode = 87, .message = kUsage, .loads = false},
        {.name = "ThreeArguments",
         .args = {L"a", L"b", L"c"},
         .exitCode = 87,
         .message = kUsage,
         .loads = false},
        {.name = "LoadFails",
         .loadResult = 126,
         .exitCode = 126,
         .message = L"LoadLibrary failed with: text of 126"},
        // 127 is fixed, whatever the load or the lookup left as the last error.
        {.name = "ExportMissing",
         .found = false,
         .exitCode = 127,
         .message = L"Function ConvertEnergyDossier not found"},
        {.name = "FunctionFailsWithHresult",
         .convertResult = 0x80070005,
         .exitCode = 0x80070005,
         .message = L"ConvertEnergyDossier failed with: text of 2147942405"},
        {.name = "FunctionFailsWithWin32Code",
         .convertResult = 2,
         .exitCode = 2,
         .message = L"ConvertEnergyDossier failed with: text of 2"},
        {.name = "FunctionSucceeds",
         .exitCode = 0,
         .level = LogLevel::Info,
         .message = L"Finished successfully"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRun run;
        run.loadResult = c.loadResult;
        run.found = c.found;
        run.convertResult = c.convertResult;

        EXPECT_EQ(static_cast<DWORD>(run.Run(c.args)), c.exitCode);

        const auto entries = run.logger.Take();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0]->Level, c.level);
        EXPECT_EQ(entries[0]->Context, L"main");
        EXPECT_EQ(entries[0]->Message, c.message);
        EXPECT_EQ(run.loads, c.loads ? 1 : 0);
        EXPECT_EQ(run.starts, 1);
        EXPECT_EQ(run.stops, 1);
        EXPECT_EQ(run.outputsAtStop, OutputConsole | OutputFile);
        EXPECT_EQ(run.levelAtStop, LogLevel::Debug);
        EXPECT_EQ(_get_invalid_parameter_handler(), &InvalidParameterHandler);
    }
}

TEST_F(DriverTest, PassesTheArgumentsUnchangedInTheirOrder) {
    EXPECT_EQ(Run({L"", L" C:\\x y\\\u00E9.html "}), 0);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->first, L"");
    EXPECT_EQ(received->second, L" C:\\x y\\\u00E9.html ");
}

TEST_F(DriverTest, RunsWithTheSameCodesWhenTheLoggerDoesNotStart) {
    steps.startLogger = [this] {
        ++starts;
        return static_cast<DWORD>(ERROR_ACCESS_DENIED);
    };
    convertResult = 5;
    EXPECT_EQ(Run({L"a", L"b"}), 5);
    EXPECT_EQ(stops, 1);
}

// Where a step throws, and the exit code that what the run had reached by then gives: the
// load error or the function's result when there is one, otherwise 1627
// (ERROR_FUNCTION_FAILED) and never 0.
enum class ThrowPoint { Start, Load, LoadErrorText, Lookup, Convert, ConvertErrorText };

struct ThrowPointCase {
    const char* name;
    ThrowPoint point;
    DWORD exitCode;
};

struct BoostOnlyError : virtual boost::exception {};

// What a step throws, and how its handler's entry begins.
struct RaiseCase {
    const char* name;
    std::function<void()> raise;
    std::wstring messagePrefix;
};

// Every step that can throw, with every kind of exception the run handles.
TEST(DriverException, LogsItAndLeavesWithTheCodeReached) {
    const ThrowPointCase points[] = {
        {"InStart", ThrowPoint::Start, ERROR_FUNCTION_FAILED},
        {"InLoad", ThrowPoint::Load, ERROR_FUNCTION_FAILED},
        {"AfterFailedLoad", ThrowPoint::LoadErrorText, ERROR_MOD_NOT_FOUND},
        {"InLookup", ThrowPoint::Lookup, ERROR_FUNCTION_FAILED},
        {"InConversion", ThrowPoint::Convert, ERROR_FUNCTION_FAILED},
        {"AfterFailedConversion", ThrowPoint::ConvertErrorText, 0x80070005},
    };
    const RaiseCase raisings[] = {
        {"WideText", [] { throw L"no library today"; }, L"Exception 1a: no library today"},
        {"NullWideText", [] { throw static_cast<const wchar_t*>(nullptr); },
         L"Exception 1a: (null)"},
        {"Boost", [] { throw BoostOnlyError(); }, L"Exception 1b: "},
        {"Standard", [] { throw std::runtime_error("it broke"); }, L"Exception 1c: it broke"},
        {"OutOfMemory", [] { throw std::bad_alloc(); }, L"Exception 1c: "},
        // Both a Boost and a standard exception: the Boost handler takes it.
        {"BoostAndStandard", [] { boost::throw_exception(std::runtime_error("both kinds")); },
         L"Exception 1b: "},
        // Types that none of the named handlers takes.
        {"Int", [] { throw 42; }, L"Exception 1d: an exception of an unknown type"},
        // A narrow text keeps its words, read in the ANSI code page (not byte by byte).
        {"NarrowText", [] { throw "narrow"; }, L"Exception 1d: narrow"},
        {"NarrowTextBeyondAscii", [] { throw "Z\xE4hler"; },
         L"Exception 1d: " + AnsiText("Z\xE4hler")},
        // 0xE4 reads the same in code page 1252 and byte by byte; this one does not.
        {"NarrowTextInTheCodePagesOwnRange", [] { throw TextTheCodePageReadsItsOwnWay(); },
         L"Exception 1d: " + AnsiText(TextTheCodePageReadsItsOwnWay())},
        {"NullNarrowText", [] { throw static_cast<const char*>(nullptr); },
         L"Exception 1d: (null)"},
    };
    for (const auto& at : points) {
        SCOPED_TRACE(at.name);
        for (const auto& raising : raisings) {
            SCOPED_TRACE(raising.name);
            DriverRun run;
            const std::function<void()>& raise = raising.raise;
            switch (at.point) {
                case ThrowPoint::Start:
                    run.steps.startLogger = [&]() -> DWORD {
                        raise();
                        return 0;
                    };
                    break;
                case ThrowPoint::Load:
                    run.steps.loadLibrary = [&]() -> DWORD {
                        raise();
                        return 0;
                    };
                    break;
                case ThrowPoint::LoadErrorText:
                    run.loadResult = ERROR_MOD_NOT_FOUND;
                    run.steps.errorText = [&](DWORD) -> std::wstring {
                        raise();
                        return {};
                    };
                    break;
                case ThrowPoint::Lookup:
                    run.steps.findFunction = [&] {
                        raise();
                        return true;
                    };
                    break;
                case ThrowPoint::Convert:
                    run.steps.convert = [&](const std::wstring&, const std::wstring&) -> DWORD {
                        raise();
                        return 0;
                    };
                    break;
                case ThrowPoint::ConvertErrorText:
                    run.convertResult = 0x80070005;
                    run.steps.errorText = [&](DWORD) -> std::wstring {
                        raise();
                        return {};
                    };
                    break;
            }

            EXPECT_EQ(static_cast<DWORD>(run.Run({L"a", L"b"})), at.exitCode);

            const auto entries = run.logger.Take();
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0]->Level, LogLevel::Error);
            EXPECT_EQ(entries[0]->Context, L"main");
            EXPECT_TRUE(entries[0]->Message.starts_with(raising.messagePrefix))
                << entries[0]->Message;
            EXPECT_EQ(run.stops, 1);
        }
    }
}

// The function returned 0 and wrote the target; running out of memory while that is logged
// must not turn the run into a failure.
TEST_F(DriverTest, ExceptionAfterTheFunctionReturnedZeroStillExitsZero) {
    steps.convert = [](const std::wstring&, const std::wstring&) -> DWORD {
        FailAllocation(0);  // the first one of the success entry
        return 0;
    };
    const int exitCode = Run({L"a", L"b"});
    StopFailingAllocations();
    EXPECT_EQ(exitCode, 0);
    const auto entries = logger.Take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->Message, L"Exception 1c: std::bad_alloc");
    EXPECT_EQ(stops, 1);
}

// A handler that runs out of memory while it formats or submits its own entry: the entry is
// lost, but the run still stops the logger once and leaves with the code reached. Every
// allocation of the handler fails once in turn, until one run gets its entry through.
TEST_F(DriverTest, HandlerThatCannotLogStillReachesTheSingleExit) {
    const struct {
        const char* name;
        std::function<void(long failAt)> raise;
    } cases[] = {
        {"WideText",
         [](long failAt) {
             FailAllocation(failAt);
             throw L"a wide text long enough to need the heap once it is formatted";
         }},
        {"Boost",
         [](long failAt) {
             const BoostOnlyError error;
             FailAllocation(failAt);
             throw error;
         }},
        {"Standard",
         [](long failAt) {
             const std::runtime_error error("a standard exception");
             FailAllocation(failAt);
             throw error;
         }},
        {"NarrowText",
         [](long failAt) {
             FailAllocation(failAt);
             throw "a narrow text long enough to need the heap once it is converted";
         }},
        {"OfAnUnknownType",
         [](long failAt) {
             FailAllocation(failAt);
             throw 42;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int lostEntries = 0;
        bool failed = true;
        for (long failAt = 0; failAt < 200 && failed; ++failAt) {
            SCOPED_TRACE(testing::Message() << "allocation " << failAt << " fails");
            stops = 0;
            steps.convert = [&](const std::wstring&, const std::wstring&) -> DWORD {
                c.raise(failAt);
                return 0;
            };
            int exitCode = 0;
            bool escaped = false;
            try {
                exitCode = Run({L"a", L"b"});
            } catch (...) {
                escaped = true;
            }
            failed = AllocationFailed();
            StopFailingAllocations();
            ASSERT_FALSE(escaped) << "an exception left the run";
            EXPECT_EQ(exitCode, ERROR_FUNCTION_FAILED);
            EXPECT_EQ(stops, 1);
            const auto entries = logger.Take();
            // Some failures are absorbed on the way (the user name is left out); either way
            // the entry is whole or missing.
            ASSERT_LE(entries.size(), 1u);
            if (failed && entries.empty()) {
                ++lostEntries;
            }
            if (!failed) {
                ASSERT_EQ(entries.size(), 1u);
                EXPECT_EQ(entries[0]->Level, LogLevel::Error);
            }
        }
        EXPECT_FALSE(failed) << "the handler never got its entry through";
        EXPECT_GE(lostEntries, 3);
    }
}

// A whole run with the real logger, whose standard-exception handler runs out of memory at
// its first allocation. The stop step says on standard output when StopLogger has returned.
CHILD_ROLE(HandlerOutOfMemory) {
    const LoggerSettingsGuard settings({.logFilePath = argument});
    EnergyLibrary library;
    DriverSteps steps = RealDriverSteps(library);
    steps.stopLogger = [] {
        StopLogger();
        std::fputs("logger stopped\n", stdout);
    };
    steps.loadLibrary = [] { return DWORD{ERROR_SUCCESS}; };
    steps.findFunction = [] { return true; };
    steps.convert = [](const std::wstring&, const std::wstring&) -> DWORD {
        const std::runtime_error error("conversion broke");
        FailAllocation(0);
        throw error;
    };
    const wchar_t* const argv[] = {L"energyconv.exe", L"in.txt", L"out.html", nullptr};
    return RunConverter(3, argv, steps);
}

TEST(DriverProcess, HandlerOutOfMemoryEndsTheProcessNormallyAfterStoppingTheLogger) {
    TempDir dir;
    const ChildResult run = RunChildRole(L"HandlerOutOfMemory", dir / L"tool.exe.log");
    EXPECT_FALSE(run.timedOut);
    // An exception that left the run would have ended the process through the runtime's
    // abort, with exit code 3 and without the line.
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(ERROR_FUNCTION_FAILED)) << run.stdErr;
    std::string out = run.stdOut;
    std::erase(out, '\r');
    EXPECT_EQ(out, "logger stopped\n");
}

TEST_F(DriverTest, AStopThatRunsOutOfMemoryStillReturnsTheExitCode) {
    steps.stopLogger = [] { throw std::bad_alloc(); };
    int exitCode = -1;
    EXPECT_NO_THROW(exitCode = Run({L"a", L"b"}));
    EXPECT_EQ(exitCode, 0);
    convertResult = 5;
    EXPECT_NO_THROW(exitCode = Run({L"a", L"b"}));
    EXPECT_EQ(exitCode, 5);
}

TEST_F(DriverTest, FormatErrorOfBoostGoesToTheBoostHandler) {
    steps.convert = [](const std::wstring&, const std::wstring&) -> DWORD {
        (void)(boost::wformat(L"%s and %s") % L"one").str();
        return 0;
    };
    EXPECT_EQ(Run({L"a", L"b"}), ERROR_FUNCTION_FAILED);
    const auto entries = logger.Take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0]->Message.starts_with(L"Exception 1b: ")) << entries[0]->Message;
    EXPECT_NE(entries[0]->Message.find(L"too_few_args"), std::wstring::npos) << entries[0]->Message;
    EXPECT_EQ(stops, 1);
}

TEST_F(DriverTest, BoostTextIsWidenedBytewiseAsSignedValues) {
    using RawText = boost::error_info<struct RawTextTag, std::string>;
    steps.convert = [](const std::wstring&, const std::wstring&) -> DWORD {
        throw BoostOnlyError() << RawText("<A\x7F\x80\xC3\xA4\xFF>");
    };
    Run({L"a", L"b"});
    const auto entries = logger.Take();
    ASSERT_EQ(entries.size(), 1u);
    // No code page: UTF-8 "\xC3\xA4" is not decoded to U+00E4, each byte stands alone.
    EXPECT_NE(entries[0]->Message.find(L"<A\x7F\xFF80\xFFC3\xFFA4\xFFFF>"), std::wstring::npos)
        << entries[0]->Message;
}

}  // namespace
