// Reading a log file back in tests.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

// The log file as text: byte-order mark included, lines not split.
std::wstring ReadLogText(const std::wstring& path);

// The lines of a log file without the byte-order mark and without their CR LF; fails the
// test when the file does not start with exactly one mark or does not end with CR LF.
std::vector<std::wstring> ReadLogLines(const std::wstring& path);

// The names of the rotated copies of tool.exe.log in `dir`, sorted.
std::vector<std::wstring> RotatedCopies(const TempDir& dir);
