// Prints what GetModuleFilePath reports, as UTF-8, for tests that place this program in
// folders whose paths are too long for Wine's CreateProcessW.
#include <cstdio>
#include <string>

#include "winutil/identity.h"

int wmain() {
    const std::wstring path = GetModuleFilePath();
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, path.c_str(), static_cast<int>(path.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, path.c_str(), static_cast<int>(path.size()), utf8.data(), size,
                          nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
    return path.empty() ? 1 : 0;
}
