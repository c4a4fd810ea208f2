// The single Logger started for one part of the benchmark, with its log file in a fresh
// folder: a start that fails prints a FAILED line, and the stop waits for the writer thread
// to write what was queued (tests/support/common/logger_in_folder.h). Every setting it changes
// is put back when it ends, so a later part that asks for the defaults gets them.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/common/logger_in_folder.h"

class BenchLogger : public LoggerInFolder {
  public:
    // MinimumLevel Debug, the given DefaultOutputs and no rotation.
    explicit BenchLogger(std::uint32_t defaultOutputs);
    // The given settings; the others as they are, by default.
    explicit BenchLogger(LoggerSettings settings);
};
