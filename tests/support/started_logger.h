// The single Logger started for a test with its log file in a fresh folder.
#pragma once

#include <string>
#include <vector>

#include "logging/log_options.h"
#include "tests/support/logger_settings_guard.h"
#include "tests/support/temp_dir.h"

class StartedLogger {
  public:
    // Sets LogFilePath, MinimumLevel Debug and the given DefaultOutputs, then StartLogger.
    // Afterwards every setting is put back as it was.
    explicit StartedLogger(std::uint32_t defaultOutputs = OutputFile,
                           const std::wstring& logName = L"tool.exe.log");
    ~StartedLogger();  // StopLogger
    StartedLogger(const StartedLogger&) = delete;
    StartedLogger& operator=(const StartedLogger&) = delete;

    const std::wstring& logPath() const noexcept { return logPath_; }
    const TempDir& dir() const noexcept { return dir_; }

  private:
    LoggerSettingsGuard settings_;
    TempDir dir_;
    std::wstring logPath_;
};

// The log file as text: byte-order mark included, lines not split.
std::wstring ReadLogText(const std::wstring& path);

// The lines of a log file without the byte-order mark and without their CR LF; fails the
// test when the file does not start with exactly one mark or does not end with CR LF.
std::vector<std::wstring> ReadLogLines(const std::wstring& path);

// The names of the rotated copies of tool.exe.log in `dir`, in the order the folder lists them.
std::vector<std::wstring> RotatedCopies(const TempDir& dir);

// The part of a line after its first `fields` commas.
std::wstring FieldsAfter(const std::wstring& line, int fields);
