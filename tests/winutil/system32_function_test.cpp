#include "winutil/system32_function.h"

#include <gtest/gtest.h>

namespace {

TEST(FindSystem32Function, GivesTheAddressThatTheSystemLibraryExports) {
    const System32Function found = FindSystem32Function(L"secur32.dll", "GetUserNameExW");
    EXPECT_EQ(found.error, 0u);
    // This binary imports Secur32.dll too: the same library, the same function.
    const HMODULE imported = ::GetModuleHandleW(L"secur32.dll");
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(found.address, ::GetProcAddress(imported, "GetUserNameExW"));
}

TEST(FindSystem32Function, GivesTheLoadsOrTheLookupsErrorWhenEitherFails) {
    const struct {
        const wchar_t* library;
        const char* function;
        DWORD error;
    } cases[] = {
        {L"no-such-library-in-system32.dll", "GetUserNameExW", ERROR_MOD_NOT_FOUND},
        {L"secur32.dll", "NoSuchFunctionInSecur32", ERROR_PROC_NOT_FOUND},
    };
    for (const auto& each : cases) {
        const System32Function found = FindSystem32Function(each.library, each.function);
        EXPECT_EQ(found.address, nullptr) << each.function;
        EXPECT_EQ(found.error, each.error) << each.function;
    }
}

}  // namespace
