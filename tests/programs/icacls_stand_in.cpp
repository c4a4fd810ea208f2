// Stands in for System32's icacls in the installer test's own Wine prefix, whose icacls does
// nothing: appends its command line, as UTF-8, to icacls-calls.txt beside itself, and refuses
// an account whose name begins with "NoSuch" as icacls refuses one that does not exist
// (1332, ERROR_NONE_MAPPED), so that the test sees what the package runs and what a refusal
// does to the install.
#include <cstdio>
#include <string>

#include "winutil/identity.h"
#include "winutil/text_encoding.h"
#include "winutil/windows_api.h"

int wmain() {
    const std::wstring commandLine = GetCommandLineW();
    std::wstring record = GetModuleFilePath();
    record.resize(record.find_last_of(L'\\') + 1);
    record += L"icacls-calls.txt";
    std::FILE* file = _wfopen(record.c_str(), L"ab");
    if (file == nullptr) {
        return 1;
    }
    const std::string line = WideToUtf8(commandLine) + "\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        return 1;
    }
    return commandLine.find(L"\"NoSuch") == std::wstring::npos ? 0 : ERROR_NONE_MAPPED;
}
