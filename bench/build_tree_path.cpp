/*
 * Converts a UTF-8 path to wide text, then turns its slashes and adds a drive where the path
 * starts at a root.
 */
#include "bench/build_tree_path.h"

#include <cstring>

#include "winutil/windows_api.h"

std::wstring BuildTreePath(const char* path) {
    const int length = static_cast<int>(std::strlen(path));
    std::wstring wide(
        static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, path, length, nullptr, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, path, length, wide.data(), static_cast<int>(wide.size()));
    for (wchar_t& c : wide) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    // "/build/a.exe" is "\build\a.exe" by now and becomes "Z:\build\a.exe"; "C:/build" has only
    // its slash turned.
    if (wide.starts_with(L"\\")) {
        wide.insert(0, L"Z:");
    }
    return wide;
}
