// Test binaries that start themselves as child processes, for what needs a process of its
// own (its console, its exit, its static construction, several at once). A child runs in a
// named role instead of the tests: the test main looks for the role on the command line
// before GoogleTest sees it, so a role is never listed, run or skipped as a test.
#pragma once

#include <string>

#include "tests/support/child_process.h"

// The body of a role: gets the one argument of the command line and returns the exit code.
// GoogleTest's assertions work inside it; any failure makes the exit code 1.
using ChildRoleFunction = int (*)(const std::wstring& argument);

// Registers a role under its name during static construction; true, for the macro below.
bool RegisterChildRole(const wchar_t* name, ChildRoleFunction function);

// Defines a role of this test binary:
//   CHILD_ROLE(ConsoleWriter) { ...; return 0; }
// The body sees the role's argument as `argument`.
#define CHILD_ROLE(Name)                                    \
    int Name##ChildRole(const std::wstring& argument);      \
    [[maybe_unused]] const bool Name##ChildRoleRegistered = \
        RegisterChildRole(L"" #Name, &Name##ChildRole);     \
    int Name##ChildRole([[maybe_unused]] const std::wstring& argument)

// Starts this test binary in `role` with `argument` and collects what it did.
ChildResult RunChildRole(const std::wstring& role, const std::wstring& argument,
                         const ChildOptions& options = {});

// For the test main: when the command line asks for a role, runs it (argc and argv as wmain
// got them) and stores its exit code in `exitCode`; false when it asks for none.
bool RunChildRoleIfAsked(int argc, wchar_t** argv, int& exitCode);
