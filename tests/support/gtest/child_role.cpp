#include "tests/support/gtest/child_role.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/common/temp_dir.h"
#include "winutil/identity.h"

namespace {

constexpr std::wstring_view kRoleSwitch = L"--child-role=";

// Starts in all of a child that never reached the program, as the Wine launcher allows.
constexpr int kStartAttempts = 3;

std::map<std::wstring, ChildRoleFunction>& Roles() {
    static std::map<std::wstring, ChildRoleFunction> roles;
    return roles;
}

// True when a child provably never reached the program: it failed without its start marker,
// with no output, and on standard error nothing or only lines of Wine's client, which fail
// before the program runs.
bool NeverReachedTheProgram(const ChildResult& result, const std::wstring& markerPath) {
    if (result.exitCode == 0 || result.timedOut || !result.stdOut.empty() ||
        ::GetFileAttributesW(markerPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    std::istringstream lines(result.stdErr);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("wine client error:")) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool RegisterChildRole(const wchar_t* name, ChildRoleFunction function) {
    return Roles().emplace(name, function).second;
}

ChildResult RunChildRole(const std::wstring& role, const std::vector<std::wstring>& arguments,
                         const ChildOptions& options) {
    std::vector<std::wstring> commandLine{std::wstring(kRoleSwitch) + role};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    // A marker of the child's own, not the one it would inherit from this process's launcher.
    const TempDir markerDir;
    const std::wstring markerPath = markerDir / L"started";
    ChildOptions markedOptions = options;
    markedOptions.environment.emplace_back(kStartMarkerVariable, markerPath);
    // Under heavy load Wine now and then fails to start a process; only such a start is tried
    // again, never a child that ran.
    for (int attempt = 1;; ++attempt) {
        ChildResult result = RunChild(GetModuleFilePath(), commandLine, markedOptions);
        if (attempt == kStartAttempts || !NeverReachedTheProgram(result, markerPath)) {
            return result;
        }
    }
}

ChildResult RunChildRole(const std::wstring& role, const std::wstring& argument,
                         const ChildOptions& options) {
    return RunChildRole(role, std::vector<std::wstring>{argument}, options);
}

bool RunChildRoleIfAsked(int argc, wchar_t** argv, int& exitCode) {
    if (argc < 2 || !std::wstring_view(argv[1]).starts_with(kRoleSwitch)) {
        return false;
    }
    const std::wstring name(std::wstring_view(argv[1]).substr(kRoleSwitch.size()));
    const auto role = Roles().find(name);
    if (role == Roles().end()) {
        std::fwprintf(stderr, L"no child role named %ls in this test binary\n", name.c_str());
        exitCode = 2;
        return true;
    }
    // Only GoogleTest's own flags would be read here; the role's arguments stay in argv.
    int gtestArgc = 1;
    testing::InitGoogleTest(&gtestArgc, argv);
    const std::vector<std::wstring> arguments(argv + 2, argv + argc);
    const int result =
        role->second(arguments.empty() ? std::wstring() : arguments.front(), arguments);
    // Assertions outside a test land in the ad hoc result, which GoogleTest prints as they
    // fail but does not turn into an exit code.
    exitCode = testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed() ? 1 : result;
    std::fflush(stdout);
    std::fflush(stderr);
    return true;
}
