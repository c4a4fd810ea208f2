// The conversion library and its one function, as the tool finds and calls them.
#pragma once

#include <string>

#include "winutil/windows_api.h"

// The export "ConvertEnergyDossier": source path, target path; 0 for success, otherwise a
// Win32 error code or an HRESULT.
using ConvertEnergyDossierFunction = DWORD(WINAPI*)(const wchar_t* source, const wchar_t* target);

class EnergyLibrary {
  public:
    // Loads energy.dll from System32, or only when System32 has none from beside the exe
    // (winutil/library_search.h). 0, or the error of the last attempt made.
    DWORD Load();

    // Looks the function up in the loaded library; false when it does not export it.
    bool FindFunction();

    // Calls the function found with the two texts and returns its result.
    DWORD Convert(const std::wstring& source, const std::wstring& target) const;

  private:
    // Never freed: the library stays loaded until the process ends.
    HMODULE module_ = nullptr;
    ConvertEnergyDossierFunction function_ = nullptr;
};
