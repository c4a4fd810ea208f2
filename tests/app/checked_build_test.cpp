// The checked build's own checks are in: a child that breaks a precondition of the standard
// library, or overflows a signed integer, ends as that check ends it. Without the checks both
// children would run on and exit 0, and the checked suite would pass as the plain one does.
// Only the checked build registers these tests.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/gtest/child_role.h"
#include "winutil/windows_api.h"

#if defined(ENERGYCONV_CHECKED_BUILD)

namespace {

// Every value comes from the command line, so that the compiler cannot see the fault coming
// and fold it away; the result goes to a volatile, so that it is computed.
int ParsedInt(const std::wstring& text) {
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

// An unhandled fault ends the child at once with its code, without Wine's debugger.
LONG WINAPI EndWithTheFaultsCode(EXCEPTION_POINTERS*) {
    return EXCEPTION_EXECUTE_HANDLER;
}

void EndOnFaultWithoutDebugger() {
    ::SetUnhandledExceptionFilter(&EndWithTheFaultsCode);
}

CHILD_ROLE(IndexPastTheEnd) {
    EndOnFaultWithoutDebugger();
    const std::vector<int> values(static_cast<std::size_t>(ParsedInt(arguments.at(0))));
    [[maybe_unused]] volatile int read =
        values[static_cast<std::size_t>(ParsedInt(arguments.at(1)))];
    return 0;
}

CHILD_ROLE(SignedOverflow) {
    EndOnFaultWithoutDebugger();
    [[maybe_unused]] volatile int sum = ParsedInt(arguments.at(0)) + ParsedInt(arguments.at(1));
    return 0;
}

TEST(CheckedBuild, AnIndexPastAVectorsEndEndsTheProcessWithTheFailedAssertion) {
    const ChildResult child =
        RunChildRole(L"IndexPastTheEnd", std::vector<std::wstring>{L"3", L"3"});
    ASSERT_FALSE(child.timedOut);
    EXPECT_EQ(child.exitCode, 3u) << child.stdErr;
    EXPECT_NE(child.stdErr.find("__n < this->size()"), std::string::npos) << child.stdErr;
}

TEST(CheckedBuild, ASignedOverflowTrapsWithAnIllegalInstruction) {
    const ChildResult child =
        RunChildRole(L"SignedOverflow", std::vector<std::wstring>{L"2147483647", L"1"});
    ASSERT_FALSE(child.timedOut);
    EXPECT_EQ(child.exitCode, 0xC000001Du) << child.stdErr;
}

}  // namespace

#endif
