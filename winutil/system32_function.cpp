#include "winutil/system32_function.h"

#include "winutil/library_search.h"

System32Function FindSystem32Function(const wchar_t* library, const char* function) noexcept {
    // Never freed: the address handed out must stay valid for every later call.
    DWORD error = ERROR_SUCCESS;
    const HMODULE module = LoadSystem32Library(library, 0, error);
    if (module == nullptr) {
        return {nullptr, error};
    }
    const FARPROC address = ::GetProcAddress(module, function);
    if (address == nullptr) {
        return {nullptr, ::GetLastError()};
    }
    return {address, ERROR_SUCCESS};
}
