#include "tests/support/gtest/child_role.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
