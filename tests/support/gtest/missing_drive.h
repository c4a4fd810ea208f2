// A drive letter that names no drive on this machine, for paths that cannot exist.
#pragma once

#include <source_location>
#include <string>

// "Q:" to "Y:", the first one free; fails the test at `where`, the line that asked, when every
// one is taken.
std::wstring MissingDrive(std::source_location where = std::source_location::current());
