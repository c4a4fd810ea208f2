/*
 * Starts a LoggerInFolder that reports to the running test, after filling in the settings the test
 * left unset.
 */
#include "tests/support/gtest/logger_in_folder.h"

#include <optional>
#include <utility>

#include "logging/log_options.h"
#include "tests/support/gtest/failure_report.h"

namespace {

LoggerSettings WithTestDefaults(LoggerSettings settings) {
    // value_or keeps a level the test has chosen; only an empty optional becomes Debug.
    settings.minimumLevel = settings.minimumLevel.value_or(LogLevel::Debug);
    settings.defaultOutputs = settings.defaultOutputs.value_or(OutputFile);
    return settings;
}

}  // namespace

TestLoggerInFolder::TestLoggerInFolder(LoggerSettings settings, const std::wstring& logName,
                                       CallerLine where)
    : LoggerInFolder(TestFailureAt(where), std::nullopt, WithTestDefaults(std::move(settings)),
                     logName) {}
