#include "tests/support/gtest/child_role.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/common/file_io.h"
#include "tests/support/common/temp_dir.h"

namespace {

// What a role's command line must carry through as it is: a bar, blanks, an empty argument,
// quotes and backslashes, a trailing backslash.
const std::vector<std::wstring> kGiven = {L"a|b", L"with two blanks", L"", L"say \"so\" \\\\ twice",
                                          L"C:\\folder\\"};

CHILD_ROLE(EchoArguments) {
    EXPECT_EQ(arguments, kGiven);
    EXPECT_EQ(argument, kGiven.front());
    return 0;
}

TEST(ChildRole, GetsItsArgumentsAsTheyWereGivenAndInTheirOrder) {
    const ChildResult child = RunChildRole(L"EchoArguments", kGiven);
    EXPECT_FALSE(child.timedOut);
    EXPECT_EQ(child.exitCode, 0u) << child.stdOut << child.stdErr;
}

// Arguments: a folder that counts the starts, and how each start ends: "unmarked" fails as a
// start that never reached the program does (no start marker, no output), "unmarked-once"
// only the first time, "client-once" so with Wine's client failure on standard error;
// "unmarked-stderr" fails so but says something, "marked" fails with its marker in place.
CHILD_ROLE(CountedStart) {
    const std::wstring countPath = arguments.at(0) + L"\\starts";
    const std::wstring& how = arguments.at(1);
    const int starts = std::atoi(ReadFileBytes(countPath).c_str()) + 1;
    EXPECT_TRUE(WriteFileBytes(countPath, std::to_string(starts)));
    if (how == L"marked") {
        return 1;
    }
    if (how.ends_with(L"-once") && starts > 1) {
        return 0;
    }
    ::DeleteFileW(_wgetenv(kStartMarkerVariable));
    if (how == L"unmarked-stderr") {
        std::fputs("a line of the program\n", stderr);
    } else if (how == L"client-once") {
        std::fputs("wine client error:0: recvmsg: Connection reset by peer\n", stderr);
    }
    return 1;
}

// Only a start that provably never reached the program is tried again, three starts in all; a
// child that ran and failed is never hidden.
TEST(ChildRole, AStartThatNeverReachedTheProgramAloneIsTriedAgain) {
    const struct {
        const wchar_t* how;
        DWORD exitCode;
        int starts;
    } cases[] = {{L"unmarked-once", 0, 2},
                 {L"client-once", 0, 2},
                 {L"unmarked", 1, 3},
                 {L"unmarked-stderr", 1, 1},
                 {L"marked", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.how);
        const TempDir dir;
        const ChildResult child = RunChildRole(L"CountedStart", {dir.Path(), c.how});
        EXPECT_FALSE(child.timedOut);
        EXPECT_EQ(child.exitCode, c.exitCode) << child.stdOut << child.stdErr;
        EXPECT_EQ(ReadFileBytes(dir / L"starts"), std::to_string(c.starts));
    }
}

}  // namespace
