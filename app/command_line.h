// The tool's two arguments.
#pragma once

#include <string>

// 1 when `argv` is null or `argc` (which counts the program name) is not exactly 3, with both
// texts left as they were; otherwise copies argv[1] whole into `source` and argv[2] whole
// into `target` and returns 0. Empty arguments are accepted; nothing is trimmed or checked
// against the file system.
int ParseCommandLine(int argc, const wchar_t* const* argv, std::wstring& source,
                     std::wstring& target);
