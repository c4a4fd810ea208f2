// The GoogleTest face of tests/support/common/log_reader.h: ReadLog giving a log's lines, its
// verdicts checked.
#pragma once

#include <string>
#include <vector>

#include "tests/support/common/log_reader.h"
#include "tests/support/gtest/caller_line.h"

// ReadLog without a callback: the lines of a log file without the byte-order mark and without their
// CR LF, a last line without its CR LF included; fails the test when the file does not start with
// exactly one mark, has an odd size or does not end with CR LF, at `where`, the line of the test
// that reads it. A file that cannot be read has no lines.
std::vector<std::wstring> ReadLog(const std::wstring& path, CallerLine where = {});
