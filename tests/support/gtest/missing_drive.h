// A drive letter that names no drive on this machine, for paths that cannot exist.
#pragma once

#include <string>

#include "tests/support/gtest/caller_line.h"

// "Q:" to "Y:", the first one free; fails the test at `where`, the line that asked, when every
// one is taken.
std::wstring MissingDrive(CallerLine where = {});
