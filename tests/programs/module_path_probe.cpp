// Prints what GetModuleFilePath reports, as UTF-8, for tests that place this program in
// folders whose paths are too long for Wine's CreateProcessW.
#include <cstdio>
#include <string>

#include "winutil/identity.h"
#include "winutil/text_encoding.h"

int wmain() {
    const std::wstring path = GetModuleFilePath();
    const std::string utf8 = WideToUtf8(path);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
    return path.empty() ? 1 : 0;
}
