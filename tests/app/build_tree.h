// Where the tests find the binaries of this build.
#pragma once

#include <cstring>
#include <string>

#include "winutil/windows_api.h"

// A path as the build wrote it, in Windows form. A Linux host's absolute paths are reached
// through Wine's Z: drive, which maps the Linux root.
inline std::wstring BuildTreePath(const char* path) {
    std::wstring wide(static_cast<size_t>(::MultiByteToWideChar(
                          CP_UTF8, 0, path, static_cast<int>(std::strlen(path)), nullptr, 0)),
                      L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, path, static_cast<int>(std::strlen(path)), wide.data(),
                          static_cast<int>(wide.size()));
    for (wchar_t& c : wide) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    if (wide.starts_with(L"\\")) {
        wide.insert(0, L"Z:");
    }
    return wide;
}
