/*
 * Each query asks Windows twice, first for a size and then for the data, and reports failure as 0
 * or an empty block.
 */
#include "bench/identity_floor.h"

#include <cstdlib>
#include <iterator>

#define SECURITY_WIN32
#include <secext.h>

ULONG LookUpUserName(wchar_t (&name)[kUserNameCapacity]) noexcept {
    ULONG size = 0;
    ::GetUserNameExW(NameSamCompatible, nullptr, &size);
    // The whole array's capacity replaces the size just reported, so the buffer's real length
    // bounds the second call.
    size = static_cast<ULONG>(std::size(name));
    return ::GetUserNameExW(NameSamCompatible, name, &size) ? size : 0;
}

UniqueCrtMemory CopyUserSid() noexcept {
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) {
        return {};
    }
    DWORD needed = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &needed);
    UniqueCrtMemory user(std::calloc(needed, 1));
    if (!user || !::GetTokenInformation(token.get(), TokenUser, user.get(), needed, &needed)) {
        return {};
    }
    // This points into the `user` block, which therefore has to stay alive until CopySid has run.
    const PSID sid = static_cast<TOKEN_USER*>(user.get())->User.Sid;
    if (!::IsValidSid(sid)) {
        return {};
    }
    const DWORD length = ::GetLengthSid(sid);
    UniqueCrtMemory copy(std::calloc(length, 1));
    if (copy) {
        ::CopySid(length, copy.get(), sid);
    }
    return copy;
}
