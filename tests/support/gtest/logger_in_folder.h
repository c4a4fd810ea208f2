// The GoogleTest face of tests/support/common/logger_in_folder.h: the single Logger started for
// a test with its log file in a fresh folder; a start that fails fails the test at the line that
// started it, and the stop keeps its own bound (StopWithinItsBound).
#pragma once

#include <string>

#include "tests/support/common/logger_in_folder.h"
#include "tests/support/gtest/caller_line.h"

class TestLoggerInFolder : public LoggerInFolder {
  public:
    // Sets LogFilePath to `logName` in the folder, MinimumLevel Debug and DefaultOutputs
    // OutputFile unless `settings` name others, and the rest of `settings`; then StartLogger.
    // Afterwards every setting is put back as it was.
    explicit TestLoggerInFolder(LoggerSettings settings = {},
                                const std::wstring& logName = L"tool.exe.log",
                                CallerLine where = {});
};
