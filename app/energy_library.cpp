#include "app/energy_library.h"

#include "winutil/library_search.h"

DWORD EnergyLibrary::Load() {
    DWORD error = ERROR_SUCCESS;
    module_ = LoadSystemLibraryOrCopyBesideExe(L"energy.dll", error);
    return error;
}

bool EnergyLibrary::FindFunction() {
    if (module_ == nullptr) {
        return false;  // GetProcAddress would search the exe itself
    }
    const FARPROC found = ::GetProcAddress(module_, "ConvertEnergyDossier");
    // Through the generic function pointer type, the one cast between function pointer types
    // that the compiler accepts without a warning.
    function_ = reinterpret_cast<ConvertEnergyDossierFunction>(reinterpret_cast<void (*)()>(found));
    return function_ != nullptr;
}

DWORD EnergyLibrary::Convert(const std::wstring& source, const std::wstring& target) const {
    return function_(source.c_str(), target.c_str());
}
