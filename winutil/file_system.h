// File-system calls that give the path its long form and log their own failures.
// Each takes its path by value and prefixes its own copy (AddLongPathPrefix,
// winutil/path_helpers.h); each returns a Win32 error code.
#pragma once

#include <string>

#include "winutil/windows_api.h"

// FindFirstFileW. With notFoundIsSuccess, ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND return 0
// and *handle stays INVALID_HANDLE_VALUE. The caller owns the search handle.
DWORD FindFirstFileAPIWrapper(HANDLE* handle, WIN32_FIND_DATAW* findData, bool notFoundIsSuccess,
                              bool logErrors, std::wstring path);

// CreateFileW with its six further arguments passed on unchanged. `created` (may be null)
// tells whether the call made a new file. The caller owns the file handle.
DWORD CreateFileAPIWrapper(HANDLE* handle, DWORD desiredAccess, DWORD shareMode,
                           LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                           DWORD flagsAndAttributes, HANDLE templateFile, bool notFoundIsSuccess,
                           bool logErrors, bool logNotFound, bool* created, std::wstring path);

// CreateDirectoryW; an existing object of that name (ERROR_ALREADY_EXISTS) counts as success.
DWORD CreateDirectoryAPIWrapper(bool logErrors, bool logInfo, std::wstring path);

// True when the path names an existing directory.
bool DirectoryExists(const std::wstring& path);

// Creates the folder chain from the topmost missing folder downwards.
DWORD CreateDirectoryRecursive(bool logErrors, bool logInfo, std::wstring path);
