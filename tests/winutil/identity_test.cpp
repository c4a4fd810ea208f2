#include "winutil/identity.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define SECURITY_WIN32
#include <secext.h>

#include "tests/support/common/child_process.h"
#include "tests/support/common/wine_detect.h"
#include "winutil/unique_handle.h"

namespace {

TEST(GetModuleFilePath, GivesTheFullPathOfTheExecutable) {
    const std::wstring path = GetModuleFilePath();
    // The same image seen through the process handle, another way into the system.
    std::wstring image(32768, L'\0');
    // In: the capacity in characters. Out: the length without the terminator, which is why the
    // resize below leaves exactly the path.
    DWORD size = static_cast<DWORD>(image.size());
    ASSERT_TRUE(::QueryFullProcessImageNameW(::GetCurrentProcess(), 0, image.data(), &size));
    image.resize(size);
    EXPECT_EQ(path, image);
    EXPECT_EQ(path.substr(path.size() - 4), L".exe");
    // A std::wstring can hold null characters, so a result still carrying its terminator or unused
    // buffer space would be caught here.
    EXPECT_EQ(path.find(L'\0'), std::wstring::npos);
}

TEST(GetModulePath, GivesTheFullPathOfALoadedLibraryAndNothingForAnUnknownHandle) {
    std::wstring path = GetModulePath(::GetModuleHandleW(L"kernel32.dll"));
    // Windows file names ignore case and the loader may report either, so the path is lowered
    // before its ending is compared.
    std::transform(path.begin(), path.end(), path.begin(), ::towlower);
    EXPECT_TRUE(path.ends_with(L"\\kernel32.dll")) << testing::PrintToString(path);
    EXPECT_EQ(path.find(L'\0'), std::wstring::npos);
    // An address that is no module's.
    EXPECT_EQ(GetModulePath(reinterpret_cast<HMODULE>(&path)), L"");
}

TEST(GetCurrentUserName, GivesDomainBackslashUserInPlaceOfWhatTheOutputHeld) {
    std::wstring name = L"left over from before";
    ASSERT_EQ(GetCurrentUserName(name), 0u);
    const auto backslash = name.find(L'\\');
    ASSERT_NE(backslash, std::wstring::npos) << name.c_str();
    EXPECT_GT(backslash, 0u);
    EXPECT_LT(backslash + 1, name.size());
    EXPECT_EQ(name.find(L"left over"), std::wstring::npos);

    // Returned whole: the same text the system gives into a roomy buffer.
    wchar_t buffer[1024] = {};
    ULONG size = 1024;
    ASSERT_TRUE(::GetUserNameExW(NameSamCompatible, buffer, &size));
    EXPECT_EQ(name, buffer);
}

// Removes an environment variable of this process for the life of the object.
class VariableRemoved {
  public:
    // Saves the value before removing the variable. 32,768 characters hold the longest value
    // Windows allows, so one call is enough.
    explicit VariableRemoved(const wchar_t* name) : name_(name) {
        std::vector<wchar_t> value(32768, L'\0');
        had_ = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())) != 0;
        value_ = value.data();
        ::SetEnvironmentVariableW(name, nullptr);
    }
    // A null value deletes the variable, so one that was not found at construction is absent again
    // afterwards.
    ~VariableRemoved() { ::SetEnvironmentVariableW(name_, had_ ? value_.c_str() : nullptr); }
    // A copy would restore the variable a second time, possibly while the other object still needs
    // it removed.
    VariableRemoved(const VariableRemoved&) = delete;
    VariableRemoved& operator=(const VariableRemoved&) = delete;

  private:
    // Just the pointer is kept, so the name must outlive the object; a string literal does.
    const wchar_t* name_;
    bool had_ = false;
    std::wstring value_;
};

TEST(GetCurrentUserName, LeavesTheOutputEmptyWhenTheLookupFails) {
    if (!RunningUnderWine()) {
        GTEST_SKIP() << "no way for a test to make the system's user-name lookup fail";
    }
    // Wine's lookup reads the user name from this variable of the process.
    const VariableRemoved removed(L"WINEUSERNAME");
    // With no buffer, a working lookup would fail with ERROR_MORE_DATA to report the size it
    // needs. Any other error shows that the lookup itself fails, and that is the code
    // GetCurrentUserName must pass on.
    ULONG size = 0;
    ASSERT_FALSE(::GetUserNameExW(NameSamCompatible, nullptr, &size));
    const DWORD expected = ::GetLastError();
    ASSERT_NE(expected, static_cast<DWORD>(ERROR_MORE_DATA));

    std::wstring name = L"left over from before";
    EXPECT_EQ(GetCurrentUserName(name), expected);
    EXPECT_EQ(name, L"");
}

// The process token's user SID, read independently of the code under test.
std::vector<unsigned char> TokenUserSid() {
    // The first GetTokenInformation call has no buffer and serves to obtain the size; the second
    // fills a block of that size.
    UniqueHandle token;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()));
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> info(size);
    EXPECT_TRUE(::GetTokenInformation(token.get(), TokenUser, info.data(), size, &size));
    // The SID pointer leads into `info`, so the bytes are copied into the returned vector before
    // `info` is destroyed.
    const PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    const auto* bytes = static_cast<const unsigned char*>(sid);
    return {bytes, bytes + ::GetLengthSid(sid)};
}

TEST(GetProcessUserSid, CopiesTheTokenUserIntoACallerOwnedBlock) {
    PSID sid = nullptr;
    ASSERT_EQ(GetProcessUserSid(&sid), 0u);
    ASSERT_NE(sid, nullptr);
    const UniqueCrtMemory owner(sid);
    EXPECT_TRUE(::IsValidSid(sid));
    std::vector<unsigned char> expected = TokenUserSid();
    EXPECT_TRUE(::EqualSid(sid, expected.data()));
    EXPECT_EQ(::GetLengthSid(sid), expected.size());
}

TEST(GetProcessUserSid, RejectsANullLocation) {
    EXPECT_EQ(GetProcessUserSid(nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(GetProcessUserSid, GivesAFreshCopyEachTime) {
    PSID first = nullptr;
    PSID second = nullptr;
    ASSERT_EQ(GetProcessUserSid(&first), 0u);
    ASSERT_EQ(GetProcessUserSid(&second), 0u);
    const UniqueCrtMemory firstOwner(first);
    const UniqueCrtMemory secondOwner(second);
    // Both blocks are still owned here, so equal addresses could only mean a shared block. Had the
    // first been freed before the second call, the allocator could have reused its address.
    EXPECT_NE(first, second);
    EXPECT_TRUE(::EqualSid(first, second));
}

}  // namespace
