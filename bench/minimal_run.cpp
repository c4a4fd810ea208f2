// The least a program can do to convert a dossier: load the library as the tool does, call
// its function with the two arguments, return the result. The whole-run figure compares the
// tool against it, so what the tool adds (its logger above all) shows.
#include "winutil/windows_api.h"

using ConvertFunction = DWORD(WINAPI*)(const wchar_t* source, const wchar_t* target);

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        return ERROR_INVALID_PARAMETER;
    }
    const HMODULE library =
        ::LoadLibraryExW(L"energy.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (library == nullptr) {
        return static_cast<int>(::GetLastError());
    }
    const auto convert = reinterpret_cast<ConvertFunction>(
        reinterpret_cast<void (*)()>(::GetProcAddress(library, "ConvertEnergyDossier")));
    if (convert == nullptr) {
        return ERROR_PROC_NOT_FOUND;
    }
    return static_cast<int>(convert(argv[1], argv[2]));
}
