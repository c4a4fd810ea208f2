#include "tests/support/common/wine_detect.h"

#include "winutil/windows_api.h"

// Looks up Wine's own export in the ntdll already loaded, without loading anything.
bool RunningUnderWine() noexcept {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
