// The one way tests and the benchmark put the single Logger into a state of their own: a
// guard that saves every setting, applies the ones a test names, and puts all of them back as
// the test found them, so that a test binary passes when its tests run in one process, in any
// order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "logging/log_level.h"

// The largest MaxLogFileSize: a log rotates only once it is larger than 4 GiB, which no test
// and no benchmark run writes, so it holds every line of the run.
inline constexpr std::uint32_t kNoRotation = 0xFFFFFFFF;

// Settings to change; those left empty keep the value they have. Named in designated
// initializers: {.lineFields = LineContext, .maxLogFileSize = 14}.
struct LoggerSettings {
    std::optional<std::uint32_t> lineFields = std::nullopt;
    std::optional<LogLevel> minimumLevel = std::nullopt;
    std::optional<std::uint32_t> defaultOutputs = std::nullopt;
    std::optional<std::wstring> logFilePath = std::nullopt;
    std::optional<std::uint32_t> maxLogFileSize = std::nullopt;
    std::optional<bool> running = std::nullopt;
};

// Applies `changes` in one hold of LoggerLock and saves nothing: for a child role whose
// process ends with it and whose writer may still hold LoggerLock at the end, where the
// guard's restore would wait for it.
void ApplyLoggerSettings(LoggerSettings changes);

class LoggerSettingsGuard {
  public:
    // Saves LineFields, MinimumLevel, DefaultOutputs, LogFilePath, MaxLogFileSize and Running,
    // then applies `changes`.
    explicit LoggerSettingsGuard(const LoggerSettings& changes = {});
    // Restores them (the logger must be stopped by then; the guard starts and stops nothing).
    ~LoggerSettingsGuard();
    LoggerSettingsGuard(const LoggerSettingsGuard&) = delete;
    LoggerSettingsGuard& operator=(const LoggerSettingsGuard&) = delete;

    // Applies further changes, as ApplyLoggerSettings does; what the destructor restores
    // stays what the constructor saved. LoggerLock is recursive, so a test that holds it may
    // call this to change a setting between two of its submissions.
    void Apply(const LoggerSettings& changes) { ApplyLoggerSettings(changes); }

  private:
    LoggerSettings saved_;  // every one of them set
};
