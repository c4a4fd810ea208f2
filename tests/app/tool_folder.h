// A copy of energyconv.exe in a fresh folder of its own, for end-to-end runs of the tool.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/common/build_tree.h"
#include "tests/support/common/child_process.h"
#include "tests/support/common/temp_dir.h"
#include "winutil/windows_api.h"

// The tool's folder: energyconv.exe and, when asked for, one fixture's energy.dll beside it.
class ToolFolder {
  public:
    explicit ToolFolder(const char* fixtureDll = nullptr) {
        EXPECT_TRUE(::CopyFileW(BuildTreePath(ENERGYCONV_TOOL_EXE).c_str(), Exe().c_str(), TRUE))
            << ::GetLastError();
        if (fixtureDll != nullptr) {
            EXPECT_TRUE(::CopyFileW(BuildTreePath(fixtureDll).c_str(),
                                    (dir_ / L"energy.dll").c_str(), TRUE))
                << ::GetLastError();
        }
    }

    std::wstring Exe() const { return dir_ / L"energyconv.exe"; }
    std::wstring LogPath() const { return Exe() + L".log"; }
    std::wstring operator/(const std::wstring& name) const { return dir_ / name; }

    // Runs the tool from a working folder of its own, which holds nothing, with `environment`
    // set on top of the test's, ended after `timeoutMs`.
    ChildResult Run(const std::vector<std::wstring>& args,
                    const decltype(ChildOptions::environment)& environment = {},
                    DWORD timeoutMs = ChildOptions{}.timeoutMs) const {
        ChildOptions options;
        options.workingDirectory = workingDir_.Path();
        options.environment = environment;
        options.timeoutMs = timeoutMs;
        return RunChild(Exe(), args, options);
    }

  private:
    TempDir dir_;
    TempDir workingDir_;
};

// Console text without carriage returns: the runtime's text mode adds one before each line
// feed, and system message texts bring their own.
inline std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}
