// Where the benchmark finds the other binaries of its build.
#pragma once

#include <string>

// A path as the build wrote it, in Windows form. A Linux host's absolute paths are reached
// through Wine's Z: drive, which maps the Linux root.
std::wstring BuildTreePath(const char* path);
