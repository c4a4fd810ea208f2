// Test binaries that start themselves as child processes, for what needs a process of its
// own (its console, its exit, its static construction, several at once). A child runs in a
// named role instead of the tests: the test main looks for the role on the command line
// before GoogleTest sees it, so a role is never listed, run or skipped as a test.
#pragma once

#include <string>
#include <vector>

#include "tests/support/common/child_process.h"

// The variable that names the start marker: the first thing a test binary does is create that
// file, so that a start that fails without it provably never reached the program.
inline constexpr const wchar_t* kStartMarkerVariable = L"ENERGYCONV_START_MARKER";

// The body of a role: gets the arguments of the command line after the role's name, in their
// order, each as it was given, and the first of them on its own (empty without any) for the
// roles that take one; returns the exit code. GoogleTest's assertions work inside it; any
// failure makes the exit code 1.
using ChildRoleFunction = int (*)(const std::wstring& argument,
                                  const std::vector<std::wstring>& arguments);

// Registers a role under its name during static construction; true, for the macro below.
bool RegisterChildRole(const wchar_t* name, ChildRoleFunction function);

// Defines a role of this test binary:
//   CHILD_ROLE(ConsoleWriter) { ...; return 0; }
// The body sees its arguments as `arguments`, and the first of them as `argument`.
#define CHILD_ROLE(Name)                                                                           \
    int Name##ChildRole(const std::wstring& argument, const std::vector<std::wstring>& arguments); \
    [[maybe_unused]] const bool Name##ChildRoleRegistered =                                        \
        RegisterChildRole(L"" #Name, &Name##ChildRole);                                            \
    int Name##ChildRole([[maybe_unused]] const std::wstring& argument,                             \
                        [[maybe_unused]] const std::vector<std::wstring>& arguments)

// Starts this test binary in `role` with `arguments`, each passed as it is (blanks, bars and
// quotes included), and collects what it did. A start that provably never reached the program
// (failed without its start marker, without output, and on standard error nothing but Wine's
// client failing) is tried again, three starts in all.
ChildResult RunChildRole(const std::wstring& role, const std::vector<std::wstring>& arguments,
                         const ChildOptions& options = {});
// The same with one argument.
ChildResult RunChildRole(const std::wstring& role, const std::wstring& argument,
                         const ChildOptions& options = {});

// For the test main: when the command line asks for a role, runs it (argc and argv as wmain
// got them) and stores its exit code in `exitCode`; false when it asks for none.
bool RunChildRoleIfAsked(int argc, wchar_t** argv, int& exitCode);
