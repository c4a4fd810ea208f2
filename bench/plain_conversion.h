// The conversion as the tool makes it, and nothing of the tool around it, for the programs that
// the tool's whole run is compared with.
#pragma once

#include "winutil/library_search.h"
#include "winutil/windows_api.h"

// Loads energy.dll as the tool does (winutil/library_search.h), looks up
// ConvertEnergyDossier and calls it with the two texts. The load's error, 127 when the export
// is missing, or the function's result. The library stays loaded, as in the tool.
inline DWORD ConvertPlainly(const wchar_t* source, const wchar_t* target) {
    using ConvertFunction = DWORD(WINAPI*)(const wchar_t*, const wchar_t*);
    DWORD error = ERROR_SUCCESS;
    const HMODULE library = LoadSystemLibraryOrCopyBesideExe(L"energy.dll", error);
    if (library == nullptr) {
        return error;
    }
    const auto convert = reinterpret_cast<ConvertFunction>(
        reinterpret_cast<void (*)()>(::GetProcAddress(library, "ConvertEnergyDossier")));
    if (convert == nullptr) {
        return ERROR_PROC_NOT_FOUND;
    }
    return convert(source, target);
}
