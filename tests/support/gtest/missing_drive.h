// A drive letter that names no drive on this machine, for paths that cannot exist.
#pragma once

#include <string>

// "Q:" to "Y:", the first one free; fails the test when every one is taken.
std::wstring MissingDrive();
