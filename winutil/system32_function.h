// Functions of system libraries that are not among Windows' known DLLs, taken from System32
// alone. An import of such a library is resolved by the ordinary search order, which begins
// with the exe's folder, before any code of ours runs; a library planted there would run in
// every run. So the exe imports none of them and looks their functions up at run time.
#pragma once

#include "winutil/windows_api.h"

struct System32Function {
    FARPROC address = nullptr;    // null when the library or the function could not be had
    DWORD error = ERROR_SUCCESS;  // with a null address: the failed load's or lookup's error
};

// Loads `library` from System32 alone, by its full path (winutil/library_search.h), and looks
// up `function` in it. The library stays loaded
// for the life of the process, as an import would: callers keep the result in a function-local
// static, so the load happens once, on first use, whichever thread comes first. A failed load
// gives its last error (126, ERROR_MOD_NOT_FOUND, for a library System32 lacks), a failed
// lookup its own (127, ERROR_PROC_NOT_FOUND).
System32Function FindSystem32Function(const wchar_t* library, const char* function) noexcept;

// The function of `found` as its own type, for a call; null when it was not found.
template <typename Function>
Function AsFunction(const System32Function& found) noexcept {
    // Through the generic function pointer type, which the compiler lets stand for any.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found.address));
}
