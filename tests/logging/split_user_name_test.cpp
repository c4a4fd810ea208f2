/*
 * Runs a table of names through SplitUserName and checks both output strings: exactly two
 * backslash-separated parts fill them, even when one part is empty, and any other count gives two
 * empty strings.
 */
#include "logging/split_user_name.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const wchar_t* name;
    const wchar_t* domain;
    const wchar_t* user;
};

TEST(SplitUserName, TakesExactlyTwoPartsAndNothingElse) {
    const SplitCase cases[] = {
        {L"HOST1\\user1", L"HOST1", L"user1"},
        {L"user1", L"", L""},
        {L"HOST1\\\\user1", L"", L""},  // empty middle part: three parts
        {L"HOST1\\", L"HOST1", L""},
        {L"\\user1", L"", L"user1"},
        {L"A\\b\\c", L"", L""},
        {L"", L"", L""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        // Non-empty beforehand, so a row that expects empty strings passes only if the call clears
        // both outputs.
        std::wstring domain = L"stale domain";
        std::wstring user = L"stale user";
        SplitUserName(c.name, domain, user);
        EXPECT_EQ(domain, c.domain);
        EXPECT_EQ(user, c.user);
    }
}

}  // namespace
