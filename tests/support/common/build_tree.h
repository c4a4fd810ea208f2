// Where the tests find the binaries of this build.
#pragma once

#include <string>

#include "winutil/text_encoding.h"
#include "winutil/windows_api.h"

// A path as the build wrote it, in Windows form. A Linux host's absolute paths are reached
// through Wine's Z: drive, which maps the Linux root.
inline std::wstring BuildTreePath(const char* path) {
    std::wstring wide = Utf8ToWide(path);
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
