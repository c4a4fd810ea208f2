#include "winutil/identity.h"

#include <vector>

#define SECURITY_WIN32
#include <secext.h>

#include "winutil/grow_buffer.h"
#include "winutil/unique_handle.h"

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
    name.clear();
    ULONG size = 0;
    if (!::GetUserNameExW(NameSamCompatible, nullptr, &size)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_MORE_DATA) {
            return error;
        }
    }
    // The reported size counts the terminator; one more character keeps a full buffer
    // terminated whatever the system counted.
    std::vector<wchar_t> buffer(static_cast<size_t>(size) + 1, L'\0');
    if (!::GetUserNameExW(NameSamCompatible, buffer.data(), &size)) {
        return ::GetLastError();
    }
    name.assign(buffer.data());
    return ERROR_SUCCESS;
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
