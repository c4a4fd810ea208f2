#include "winutil/system32_function.h"

System32Function FindSystem32Function(const wchar_t* library, const char* function) noexcept {
    // Never freed: the address handed out must stay valid for every later call.
    const HMODULE module = ::LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        return {nullptr, ::GetLastError()};
    }
    const FARPROC address = ::GetProcAddress(module, function);
    if (address == nullptr) {
        return {nullptr, ::GetLastError()};
    }
    return {address, ERROR_SUCCESS};
}
