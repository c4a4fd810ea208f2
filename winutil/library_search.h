// What this exe loads, and from where: the one place of those rules (library_search.cpp says
// why each one is as it is).
#pragma once

#include "winutil/windows_api.h"

// Makes System32 the process's default search for libraries, for every later load by a bare
// name that gives no search flags of its own. 0, or the error of SetDefaultDllDirectories.
DWORD SearchSystem32ByDefault() noexcept;

// Loads `name` from System32 alone, by its full path, with `flags` added to
// LOAD_LIBRARY_SEARCH_SYSTEM32 (LOAD_LIBRARY_AS_DATAFILE for a message table). Null and
// `error` set when it fails. Takes nothing from the heap.
HMODULE LoadSystem32Library(const wchar_t* name, DWORD flags, DWORD& error) noexcept;

// Loads the system library `name` (energy.dll) from System32; only when System32 has none
// (ERROR_MOD_NOT_FOUND), the copy beside the exe by its full path. Null and `error` set to
// the last attempt's error when it fails: 126 when neither place has one, System32's own
// error when its copy is there but fails to load (and then nothing beside the exe is tried),
// ERROR_OUTOFMEMORY when the exe's path cannot be had for want of memory.
HMODULE LoadSystemLibraryOrCopyBesideExe(const wchar_t* name, DWORD& error) noexcept;
