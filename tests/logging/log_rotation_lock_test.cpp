#include "logging/log_rotation_lock.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_threads.h"

namespace {

TEST(LogRotationLock, OneNameForEverySpellingOfOnePathAndAnotherForAnotherPath) {
    const std::wstring name = details::LogRotationLockName(L"C:\\Tools\\tool.exe.log");
    EXPECT_TRUE(name.starts_with(L"Global\\")) << testing::PrintToString(name);
    EXPECT_EQ(details::LogRotationLockName(L"c:\\TOOLS\\Tool.EXE.log"), name);
    EXPECT_EQ(details::LogRotationLockName(L"C:\\Tools\\sub\\..\\tool.exe.log"), name);
    EXPECT_NE(details::LogRotationLockName(L"C:\\Tools\\other.exe.log"), name);
    // A name that an object may carry, however long the path.
    EXPECT_EQ(details::LogRotationLockName(L"C:\\" + std::wstring(2000, L'a') + L".log").size(),
              name.size());
}

TEST(LogRotationLock, IsHeldByOneThreadAtATime) {
    const std::wstring path =
        L"C:\\lock-test\\" + std::to_wstring(::GetCurrentProcessId()) + L"\\tool.exe.log";
    auto other = [&path] { return LogRotationLock(path, 100).Held(); };
    {
        const LogRotationLock lock(path, 1000);
        ASSERT_TRUE(lock.Held());
        auto result = StartOnThread(other);
        ASSERT_TRUE(ReadyWithin(result, kStepLimitMs));
        EXPECT_FALSE(result.get()) << "a second holder while the first holds it";
    }
    auto result = StartOnThread(other);
    ASSERT_TRUE(ReadyWithin(result, kStepLimitMs));
    EXPECT_TRUE(result.get()) << "released with its holder";
}

}  // namespace
