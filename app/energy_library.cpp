#include "app/energy_library.h"

DWORD EnergyLibrary::Load() {
    module_ = ::LoadLibraryExW(L"energy.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    return module_ != nullptr ? ERROR_SUCCESS : ::GetLastError();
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
