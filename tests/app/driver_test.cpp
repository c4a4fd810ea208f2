#include "app/driver.h"

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <boost/exception/all.hpp>
#include <boost/format.hpp>
#include <boost/throw_exception.hpp>
#include <gtest/gtest.h>

#include "app/invalid_parameter.h"
#include "logging/log_options.h"
#include "logging/logger.h"
#include "logging/logger_control.h"
#include "tests/support/child_role.h"
#include "tests/support/queue_capture.h"
#include "tests/support/temp_dir.h"

// Allocation failure on demand, for handlers that run out of memory. Armed for the main
// thread of a test, it fails its allocation number `failAt` (counting from 0 after arming)
// once; every other allocation of this test binary is served as usual.
namespace {
std::atomic<DWORD> failingThread{0};
std::atomic<long> allocationsBeforeFailure{0};
std::atomic<bool> allocationFailed{false};

void FailAllocation(long failAt) {
    allocationsBeforeFailure = failAt;
    allocationFailed = false;
    failingThread = ::GetCurrentThreadId();
}

void StopFailingAllocations() {
    failingThread = 0;
}

bool AllocationFailed() {
    return allocationFailed;
}
}  // namespace

void* operator new(std::size_t size) {
    if (failingThread.load(std::memory_order_relaxed) == ::GetCurrentThreadId() &&
        allocationsBeforeFailure.fetch_sub(1, std::memory_order_relaxed) == 0) {
        allocationFailed = true;
        throw std::bad_alloc();
    }
    // The process heap gives the 16-byte alignment that new promises on 64-bit Windows.
    if (void* block = ::HeapAlloc(::GetProcessHeap(), 0, size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    if (block != nullptr) {
        ::HeapFree(::GetProcessHeap(), 0, block);
    }
}
void operator delete(void* block, std::size_t) noexcept {
    ::operator delete(block);
}

namespace {

// A run with replaced steps. The logger is marked running without a writer thread, so the
// test reads the entries the run queued; the logger's start and stop are only counted.
class DriverTest : public testing::Test {
  protected:
    DriverTest() {
        steps_.startLogger = [this] {
            ++starts_;
            return ERROR_SUCCESS;
        };
        steps_.stopLogger = [this] {
            ++stops_;
            CriticalSectionGuard lock(LoggerLock());
            outputsAtStop_ = TheLogger().DefaultOutputs;
            levelAtStop_ = TheLogger().MinimumLevel;
        };
        steps_.loadLibrary = [this] {
            ++loads_;
            return loadResult_;
        };
        steps_.findFunction = [this] { return found_; };
        steps_.convert = [this](const std::wstring& source, const std::wstring& target) {
            received_ = {source, target};
            return convertResult_;
        };
        steps_.errorText = [](DWORD code) { return L"text of " + std::to_wstring(code); };
    }

    // A run installs its invalid-parameter handler and the user's locale; both go back, so
    // that no other test of this binary runs with them.
    ~DriverTest() override {
        _set_invalid_parameter_handler(handlerBefore_);
        _wsetlocale(LC_ALL, localeBefore_.c_str());
    }

    int Run(std::vector<const wchar_t*> args) {
        std::vector<const wchar_t*> argv{L"energyconv.exe"};
        argv.insert(argv.end(), args.begin(), args.end());
        const int argc = static_cast<int>(argv.size());
        argv.push_back(nullptr);
        return RunConverter(argc, argv.data(), steps_);
    }

    const _invalid_parameter_handler handlerBefore_ = _get_invalid_parameter_handler();
    const std::wstring localeBefore_ = _wsetlocale(LC_ALL, nullptr);
    AcceptingLogger logger_;
    DriverSteps steps_;
    int starts_ = 0;
    int stops_ = 0;
    int loads_ = 0;
    DWORD loadResult_ = ERROR_SUCCESS;
    bool found_ = true;
    DWORD convertResult_ = ERROR_SUCCESS;
    std::optional<std::pair<std::wstring, std::wstring>> received_;
    std::uint32_t outputsAtStop_ = 0;
    LogLevel levelAtStop_ = LogLevel::None;
};

struct OutcomeCase {
    const char* name;
    std::vector<const wchar_t*> args;
    DWORD loadResult;
    bool found;
    DWORD convertResult;
    DWORD exitCode;
    LogLevel level;
    std::wstring message;
    bool loads;
};

class DriverOutcomeTest : public DriverTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(DriverOutcomeTest, LogsOneEntryAndExitsWithItsCode) {
    const OutcomeCase& c = GetParam();
    loadResult_ = c.loadResult;
    found_ = c.found;
    convertResult_ = c.convertResult;

    EXPECT_EQ(static_cast<DWORD>(Run(c.args)), c.exitCode);

    const auto entries = logger_.Take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->Level, c.level);
    EXPECT_EQ(entries[0]->Context, L"main");
    EXPECT_EQ(entries[0]->Message, c.message);
    EXPECT_EQ(loads_, c.loads ? 1 : 0);
    EXPECT_EQ(starts_, 1);
    EXPECT_EQ(stops_, 1);
    EXPECT_EQ(outputsAtStop_, OutputConsole | OutputFile);
    EXPECT_EQ(levelAtStop_, LogLevel::Debug);
    EXPECT_EQ(_get_invalid_parameter_handler(), &InvalidParameterHandler);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, DriverOutcomeTest,
    testing::Values(OutcomeCase{"NoArguments",
                                {},
                                0,
                                true,
                                0,
                                87,
                                LogLevel::Error,
                                L"Incorrect command line parameters (expected: source target)",
                                false},
                    OutcomeCase{"OneArgument",
                                {L"a"},
                                0,
                                true,
                                0,
                                87,
                                LogLevel::Error,
                                L"Incorrect command line parameters (expected: source target)",
                                false},
                    OutcomeCase{"ThreeArguments",
                                {L"a", L"b", L"c"},
                                0,
                                true,
                                0,
                                87,
                                LogLevel::Error,
                                L"Incorrect command line parameters (expected: source target)",
                                false},
                    OutcomeCase{"LoadFails",
                                {L"a", L"b"},
                                126,
                                true,
                                0,
                                126,
                                LogLevel::Error,
                                L"LoadLibrary failed with: text of 126",
                                true},
                    // 127 is fixed, whatever the load or the lookup left as the last error.
                    OutcomeCase{"ExportMissing",
                                {L"a", L"b"},
                                0,
                                false,
                                0,
                                127,
                                LogLevel::Error,
                                L"Function ConvertEnergyDossier not found",
                                true},
                    OutcomeCase{"FunctionFailsWithHresult",
                                {L"a", L"b"},
                                0,
                                true,
                                0x80070005,
                                0x80070005,
                                LogLevel::Error,
                                L"ConvertEnergyDossier failed with: text of 2147942405",
                                true},
                    OutcomeCase{"FunctionFailsWithWin32Code",
                                {L"a", L"b"},
                                0,
                                true,
                                2,
                                2,
                                LogLevel::Error,
                                L"ConvertEnergyDossier failed with: text of 2",
                                true},
                    OutcomeCase{"FunctionSucceeds",
                                {L"a", L"b"},
                                0,
                                true,
                                0,
                                0,
                                LogLevel::Info,
                                L"Finished successfully",
                                true}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; });

TEST_F(DriverTest, PassesTheArgumentsUnchangedInTheirOrder) {
    EXPECT_EQ(Run({L"", L" C:\\x y\\\u00E9.html "}), 0);
    ASSERT_TRUE(received_);
    EXPECT_EQ(received_->first, L"");
    EXPECT_EQ(received_->second, L" C:\\x y\\\u00E9.html ");
}

TEST_F(DriverTest, RunsWithTheSameCodesWhenTheLoggerDoesNotStart) {
    steps_.startLogger = [this] {
        ++starts_;
        return static_cast<DWORD>(ERROR_ACCESS_DENIED);
    };
    convertResult_ = 5;
    EXPECT_EQ(Run({L"a", L"b"}), 5);
    EXPECT_EQ(stops_, 1);
}

// Where a step throws, and the exit code that what the run had reached by then gives: the
// load error or the function's result when there is one, otherwise 1627 and never 0.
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

class DriverExceptionTest
    : public DriverTest,
      public testing::WithParamInterface<std::tuple<ThrowPointCase, RaiseCase>> {};

TEST_P(DriverExceptionTest, LogsItAndLeavesWithTheCodeReached) {
    const auto& [at, raising] = GetParam();
    const std::function<void()> raise = raising.raise;
    switch (at.point) {
        case ThrowPoint::Start:
            steps_.startLogger = [&]() -> DWORD {
                raise();
                return 0;
            };
            break;
        case ThrowPoint::Load:
            steps_.loadLibrary = [&]() -> DWORD {
                raise();
                return 0;
            };
            break;
        case ThrowPoint::LoadErrorText:
            loadResult_ = ERROR_MOD_NOT_FOUND;
            steps_.errorText = [&](DWORD) -> std::wstring {
                raise();
                return {};
            };
            break;
        case ThrowPoint::Lookup:
            steps_.findFunction = [&] {
                raise();
                return true;
            };
            break;
        case ThrowPoint::Convert:
            steps_.convert = [&](const std::wstring&, const std::wstring&) -> DWORD {
                raise();
                return 0;
            };
            break;
        case ThrowPoint::ConvertErrorText:
            convertResult_ = 0x80070005;
            steps_.errorText = [&](DWORD) -> std::wstring {
                raise();
                return {};
            };
            break;
    }

    EXPECT_EQ(static_cast<DWORD>(Run({L"a", L"b"})), at.exitCode);

    const auto entries = logger_.Take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->Level, LogLevel::Error);
    EXPECT_EQ(entries[0]->Context, L"main");
    EXPECT_TRUE(entries[0]->Message.starts_with(raising.messagePrefix)) << entries[0]->Message;
    EXPECT_EQ(stops_, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, DriverExceptionTest,
    testing::Combine(
        testing::Values(
            ThrowPointCase{"InStart", ThrowPoint::Start, ERROR_FUNCTION_FAILED},
            ThrowPointCase{"InLoad", ThrowPoint::Load, ERROR_FUNCTION_FAILED},
            ThrowPointCase{"AfterFailedLoad", ThrowPoint::LoadErrorText, ERROR_MOD_NOT_FOUND},
            ThrowPointCase{"InLookup", ThrowPoint::Lookup, ERROR_FUNCTION_FAILED},
            ThrowPointCase{"InConversion", ThrowPoint::Convert, ERROR_FUNCTION_FAILED},
            ThrowPointCase{"AfterFailedConversion", ThrowPoint::ConvertErrorText, 0x80070005}),
        testing::Values(RaiseCase{"WideText", [] { throw L"no library today"; },
                                  L"Exception 1a: no library today"},
                        RaiseCase{"Boost", [] { throw BoostOnlyError(); }, L"Exception 1b: "},
                        RaiseCase{"Standard", [] { throw std::runtime_error("it broke"); },
                                  L"Exception 1c: it broke"},
                        RaiseCase{"OutOfMemory", [] { throw std::bad_alloc(); }, L"Exception 1c: "},
                        // Both a Boost and a standard exception: the Boost handler takes it.
                        RaiseCase{"BoostAndStandard",
                                  [] { boost::throw_exception(std::runtime_error("both kinds")); },
                                  L"Exception 1b: "})),
    [](const testing::TestParamInfo<std::tuple<ThrowPointCase, RaiseCase>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// The function returned 0 and wrote the target; running out of memory while that is logged
// must not turn the run into a failure.
TEST_F(DriverTest, ExceptionAfterTheFunctionReturnedZeroStillExitsZero) {
    steps_.convert = [](const std::wstring&, const std::wstring&) -> DWORD {
        FailAllocation(0);  // the first one of the success entry
        return 0;
    };
    const int exitCode = Run({L"a", L"b"});
    StopFailingAllocations();
    EXPECT_EQ(exitCode, 0);
    const auto entries = logger_.Take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->Message, L"Exception 1c: std::bad_alloc");
    EXPECT_EQ(stops_, 1);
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int lostEntries = 0;
        bool failed = true;
        for (long failAt = 0; failAt < 200 && failed; ++failAt) {
            SCOPED_TRACE(testing::Message() << "allocation " << failAt << " fails");
            stops_ = 0;
            steps_.convert = [&](const std::wstring&, const std::wstring&) -> DWORD {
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
            EXPECT_EQ(stops_, 1);
            const auto entries = logger_.Take();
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
    {
        CriticalSectionGuard lock(LoggerLock());
        TheLogger().LogFilePath = argument;
    }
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

TEST_F(DriverTest, FormatErrorOfBoostGoesToTheBoostHandler) {
    steps_.convert = [](const std::wstring&, const std::wstring&) -> DWORD {
        (void)(boost::wformat(L"%s and %s") % L"one").str();
        return 0;
    };
    EXPECT_EQ(Run({L"a", L"b"}), ERROR_FUNCTION_FAILED);
    const auto entries = logger_.Take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0]->Message.starts_with(L"Exception 1b: ")) << entries[0]->Message;
    EXPECT_NE(entries[0]->Message.find(L"too_few_args"), std::wstring::npos) << entries[0]->Message;
    EXPECT_EQ(stops_, 1);
}

TEST_F(DriverTest, BoostTextIsWidenedBytewiseAsSignedValues) {
    using RawText = boost::error_info<struct RawTextTag, std::string>;
    steps_.convert = [](const std::wstring&, const std::wstring&) -> DWORD {
        throw BoostOnlyError() << RawText("<A\x7F\x80\xC3\xA4\xFF>");
    };
    Run({L"a", L"b"});
    const auto entries = logger_.Take();
    ASSERT_EQ(entries.size(), 1u);
    // No code page: UTF-8 "\xC3\xA4" is not decoded to U+00E4, each byte stands alone.
    EXPECT_NE(entries[0]->Message.find(L"<A\x7F\xFF80\xFFC3\xFFA4\xFFFF>"), std::wstring::npos)
        << entries[0]->Message;
}

TEST_F(DriverTest, OtherExceptionsAreNotHandled) {
    steps_.convert = [](const std::wstring&, const std::wstring&) -> DWORD { throw 42; };
    EXPECT_THROW(Run({L"a", L"b"}), int);
    EXPECT_EQ(stops_, 0);
    EXPECT_TRUE(logger_.Take().empty());
}

}  // namespace
