// What this exe loads, and from where.
//
// The log lies beside the exe, so the accounts that run the tool may add files to the exe's
// folder, and a library loaded from that folder runs as whichever account runs the tool next.
// So nothing but energy.dll ever comes from there, and that one only when System32 has none:
//
// - The exe's own imports: kernel32, advapi32 and msvcrt, all Windows' known DLLs, which the
//   loader maps from System32 whatever lies beside the exe (the package check keeps the list
//   so). The Visual Studio build also imports its runtime, no known DLLs, which it takes from
//   System32 alone (/DEPENDENTLOADFLAG:0x800, app/CMakeLists.txt).
// - Before any code of the C runtime runs, a TLS callback of the exe (app/main.cpp) makes
//   System32 the default search (SearchSystem32ByDefault). The runtime's start-up loads
//   libraries already: the stack protector acquires a crypto context for its guard, whose
//   provider loads others. From then on every load by a bare name without search flags finds
//   System32 alone: the runtime's, energy.dll's own run-time loads, and system libraries that
//   load their helpers.
// - energy.dll: from System32, its imports from System32 alone. Only when System32 has none,
//   the copy beside the exe, by its full path, its imports from its own folder and System32:
//   the stand-in of build trees and tests. Never the current directory or PATH.
// - Secur32 (the log's user name) by its full System32 path: a module of that base name
//   loaded from elsewhere is never the one whose function is used.
// - netmsg.dll and pdh.dll, the message tables of error texts, as data files by their full
//   System32 path (winutil/error_message.cpp).
#include "winutil/library_search.h"

#include <cstddef>
#include <cwchar>
#include <new>

#include "winutil/identity.h"
#include "winutil/path_helpers.h"

DWORD SearchSystem32ByDefault() noexcept {
    return ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) ? ERROR_SUCCESS
                                                                    : ::GetLastError();
}

namespace {

// Room for System32's path and a library's name: Windows lies in a folder of a classic path.
constexpr DWORD kSystem32PathCapacity = 2 * MAX_PATH;

// The full path of `name` in System32 into `path`, without the heap: a first use of Secur32
// that ran out of memory would otherwise be remembered for the life of the process. False
// with `error` set when it does not fit or the folder cannot be had.
bool System32Path(const wchar_t* name, wchar_t (&path)[kSystem32PathCapacity], DWORD& error) {
    const DWORD length = ::GetSystemDirectoryW(path, kSystem32PathCapacity);
    if (length == 0) {
        error = ::GetLastError();
        return false;
    }
    const std::size_t nameLength = std::wcslen(name);
    if (length + 1 + nameLength >= kSystem32PathCapacity) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    path[length] = L'\\';
    std::wmemcpy(path + length + 1, name, nameLength + 1);
    return true;
}

}  // namespace

HMODULE LoadSystem32Library(const wchar_t* name, DWORD flags, DWORD& error) noexcept {
    // By the full path: a bare name would give back a module of that name that is loaded
    // already, wherever it came from. Wine also maps a data file found beside the exe
    // despite LOAD_LIBRARY_SEARCH_SYSTEM32.
    wchar_t path[kSystem32PathCapacity];
    if (!System32Path(name, path, error)) {
        return nullptr;
    }
    const HMODULE module = ::LoadLibraryExW(path, nullptr, flags | LOAD_LIBRARY_SEARCH_SYSTEM32);
    error = module != nullptr ? ERROR_SUCCESS : ::GetLastError();
    return module;
}

HMODULE LoadSystemLibraryOrCopyBesideExe(const wchar_t* name, DWORD& error) noexcept {
    // The system's copy by its name in System32: its own imports are then searched for there
    // alone too, which a full path would not do.
    HMODULE module = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module != nullptr) {
        error = ERROR_SUCCESS;
        return module;
    }
    error = ::GetLastError();
    // A copy that is there but fails to load is the system's answer: a copy beside the exe
    // must not stand in for it.
    if (error != ERROR_MOD_NOT_FOUND) {
        return nullptr;
    }
    try {
        const std::wstring folder = GetDirectoryFromPath(GetModuleFilePath());
        if (folder.empty()) {
            return nullptr;  // keeps System32's ERROR_MOD_NOT_FOUND
        }
        const std::wstring path = folder + L"\\" + name;
        module = ::LoadLibraryExW(path.c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        error = module != nullptr ? ERROR_SUCCESS : ::GetLastError();
        return module;
    } catch (const std::bad_alloc&) {
        error = ERROR_OUTOFMEMORY;
        return nullptr;
    }
}
