#include "app/driver.h"

#include <cstdlib>
#include <functional>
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
#include "tests/support/queue_capture.h"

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

    ~DriverTest() override {
        CriticalSectionGuard lock(LoggerLock());
        TheLogger().DefaultOutputs = OutputFile | OutputEventLog;
    }

    int Run(std::vector<const wchar_t*> args) {
        std::vector<const wchar_t*> argv{L"energyconv.exe"};
        argv.insert(argv.end(), args.begin(), args.end());
        const int argc = static_cast<int>(argv.size());
        argv.push_back(nullptr);
        return RunConverter(argc, argv.data(), steps_);
    }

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

// Where a step throws, and what the run has reached by then.
enum class ThrowPoint { Load, LoadErrorText, Lookup, Convert, ConvertErrorText };

struct ExceptionCase {
    const char* name;
    ThrowPoint point;
    std::function<void()> raise;
    DWORD exitCode;
    std::wstring messagePrefix;
};

struct BoostOnlyError : virtual boost::exception {};

class DriverExceptionTest : public DriverTest, public testing::WithParamInterface<ExceptionCase> {};

TEST_P(DriverExceptionTest, LogsItAndLeavesWithTheStatusReached) {
    const ExceptionCase& c = GetParam();
    switch (c.point) {
        case ThrowPoint::Load:
            steps_.loadLibrary = [&]() -> DWORD {
                c.raise();
                return 0;
            };
            break;
        case ThrowPoint::LoadErrorText:
            loadResult_ = ERROR_MOD_NOT_FOUND;
            steps_.errorText = [&](DWORD) -> std::wstring {
                c.raise();
                return {};
            };
            break;
        case ThrowPoint::Lookup:
            steps_.findFunction = [&] {
                c.raise();
                return true;
            };
            break;
        case ThrowPoint::Convert:
            steps_.convert = [&](const std::wstring&, const std::wstring&) -> DWORD {
                c.raise();
                return 0;
            };
            break;
        case ThrowPoint::ConvertErrorText:
            convertResult_ = 0x80070005;
            steps_.errorText = [&](DWORD) -> std::wstring {
                c.raise();
                return {};
            };
            break;
    }

    EXPECT_EQ(static_cast<DWORD>(Run({L"a", L"b"})), c.exitCode);

    const auto entries = logger_.Take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->Level, LogLevel::Error);
    EXPECT_EQ(entries[0]->Context, L"main");
    EXPECT_TRUE(entries[0]->Message.starts_with(c.messagePrefix)) << entries[0]->Message;
    EXPECT_EQ(stops_, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, DriverExceptionTest,
    testing::Values(ExceptionCase{"WideTextInLoad", ThrowPoint::Load,
                                  [] { throw L"no library today"; }, 0,
                                  L"Exception 1a: no library today"},
                    ExceptionCase{"WideTextAfterFailedLoad", ThrowPoint::LoadErrorText,
                                  [] { throw L"no text"; }, ERROR_MOD_NOT_FOUND,
                                  L"Exception 1a: no text"},
                    ExceptionCase{"StandardInLookup", ThrowPoint::Lookup,
                                  [] { throw std::runtime_error("lookup broke"); }, 0,
                                  L"Exception 1c: lookup broke"},
                    ExceptionCase{"OutOfMemoryInConversion", ThrowPoint::Convert,
                                  [] { throw std::bad_alloc(); }, 0, L"Exception 1c: "},
                    ExceptionCase{"BoostAfterFunctionReturned", ThrowPoint::ConvertErrorText,
                                  [] { throw BoostOnlyError(); }, 0x80070005, L"Exception 1b: "},
                    // Both a Boost and a standard exception: the Boost handler takes it.
                    ExceptionCase{"BoostAndStandardInConversion", ThrowPoint::Convert,
                                  [] { boost::throw_exception(std::runtime_error("both kinds")); },
                                  0, L"Exception 1b: "}),
    [](const testing::TestParamInfo<ExceptionCase>& info) { return info.param.name; });

TEST_F(DriverTest, FormatErrorOfBoostGoesToTheBoostHandler) {
    steps_.convert = [](const std::wstring&, const std::wstring&) -> DWORD {
        (void)(boost::wformat(L"%s and %s") % L"one").str();
        return 0;
    };
    EXPECT_EQ(Run({L"a", L"b"}), 0);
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
