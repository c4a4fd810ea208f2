// Who and what is running: the executable's path, the calling thread's user name and a
// copy of the process user's SID.
#pragma once

#include <string>

#include "winutil/windows_api.h"

// The full path of the process image, whatever its length; empty when the system call fails.
std::wstring GetModuleFilePath();

// The full path of a loaded module (null: the process image), whatever its length; empty when
// the system call fails.
std::wstring GetModulePath(HMODULE module);

// The calling thread's user as DOMAIN\user (NameSamCompatible). `name` is emptied first and
// stays empty on failure. Returns a Win32 error code: GetUserNameExW's, or when System32's
// Secur32.dll or its function cannot be had, that load's or lookup's (126 or 127).
DWORD GetCurrentUserName(std::wstring& name);

// A copy of the process token's user SID in a calloc block that the receiver frees with
// free(). `*sid` must be null on entry; it holds the copy on success and null on failure.
// Returns a Win32 error code (ERROR_INVALID_PARAMETER for a null `sid`).
DWORD GetProcessUserSid(PSID* sid);
