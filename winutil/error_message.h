// Message text for Win32 error codes and HRESULTs, and the errno to Win32 mapping.
#pragma once

#include <cstdint>
#include <string>

#include "winutil/windows_api.h"

// The text for a code, or empty when no table knows it. 0 stands for the calling thread's
// last error, read at once. Trailing line feeds are removed; a carriage return stays.
std::wstring GetErrorMessage(DWORD code);

// The symbolic name of a directory-service (ADSI) error HRESULT, or empty.
std::wstring GetAdsiErrorName(DWORD code);

// The Win32 code for a C runtime errno value; 1 (ERROR_INVALID_FUNCTION) for unknown values.
DWORD ErrnoToWin32Error(int value) noexcept;

// The choice of a message table, for tests.
namespace details {

// Where the text for a code comes from.
enum class MessageSource {
    AdsiNames,          // the fixed table of directory-service error names, nothing else
    NetworkManagement,  // netmsg.dll, then the system table
    PerformanceData,    // pdh.dll, then the system table
    System,             // the system table only
};

// The source for a code (already resolved: 0 is not special here).
MessageSource ChooseMessageSource(DWORD code) noexcept;

}  // namespace details
