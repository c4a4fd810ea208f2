#include "winutil/identity.h"

#include <algorithm>
#include <cstddef>

#define SECURITY_WIN32
#include <secext.h>

#include "winutil/grow_buffer.h"
#include "winutil/system32_function.h"
#include "winutil/unique_handle.h"

namespace {

using GetUserNameExWFunction = decltype(&::GetUserNameExW);

// Secur32.dll is no known DLL, so it is taken from System32 by its full path at first use
// rather than imported (winutil/library_search.cpp says why).
const System32Function& UserNameLookup() {
    static const System32Function lookup = FindSystem32Function(L"secur32.dll", "GetUserNameExW");
    return lookup;
}

}  // namespace

std::wstring GetModuleFilePath() {
    return GetModulePath(nullptr);
}

std::wstring GetModulePath(HMODULE module) {
    // GetModuleFileNameW cuts the path to fit and then returns the buffer's full size; a cut
    // path would name a wrong log file.
    return ReadGrowingBuffer([module](wchar_t* buffer, DWORD capacity) {
        return ::GetModuleFileNameW(module, buffer, capacity);
    });
}

DWORD GetCurrentUserName(std::wstring& name) {
    // Asked for its size first, with no buffer, so a name of any length comes back whole. A
    // call that fits gives the name's length without its terminator; one that does not fails
    // with ERROR_MORE_DATA and gives the size it needs, its terminator included, so never less
    // than the buffer it did not fit in.
    const System32Function& lookup = UserNameLookup();
    const auto getUserNameEx = AsFunction<GetUserNameExWFunction>(lookup);
    return ReadGrowingBuffer(
        [&](wchar_t* buffer, DWORD capacity, std::size_t& length) -> DWORD {
            if (getUserNameEx == nullptr) {
                return lookup.error;
            }
            ULONG size = capacity;
            if (getUserNameEx(NameSamCompatible, buffer, &size)) {
                length = size;
                return ERROR_SUCCESS;
            }
            const DWORD error = ::GetLastError();
            if (error != ERROR_MORE_DATA) {
                return error;
            }
            length = std::max<std::size_t>(size, capacity);
            return ERROR_SUCCESS;
        },
        name, /*firstCapacity=*/0);
}

DWORD GetProcessUserSid(PSID* sid) {
    if (sid == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }

    UniqueHandle token;
    UniqueCrtMemory userInformation;
    const DWORD result = [&]() -> DWORD {
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) {
            return ::GetLastError();
        }
        DWORD size = 0;
        if (!::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_INSUFFICIENT_BUFFER) {
                return error;
            }
        }
        userInformation.reset(std::calloc(size, 1));
        if (!userInformation) {
            return ERROR_OUTOFMEMORY;
        }
        if (!::GetTokenInformation(token.get(), TokenUser, userInformation.get(), size, &size)) {
            return ::GetLastError();
        }
        const PSID userSid = static_cast<TOKEN_USER*>(userInformation.get())->User.Sid;
        if (!::IsValidSid(userSid)) {
            return ERROR_INVALID_SID;
        }
        const DWORD length = ::GetLengthSid(userSid);
        *sid = std::calloc(length, 1);
        if (*sid == nullptr) {
            return ERROR_OUTOFMEMORY;
        }
        if (!::CopySid(length, *sid, userSid)) {
            return ::GetLastError();
        }
        return ERROR_SUCCESS;
    }();

    if (result != ERROR_SUCCESS) {
        std::free(*sid);
        *sid = nullptr;
    }
    return result;
}
