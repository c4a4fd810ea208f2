// The identity queries that every entry needs, made as LogMessage makes them but into
// nothing that the floors would have to allocate or keep: the user-name lookup and the copy
// of the process user's SID. The submission floor and the tool's floor both make them.
#pragma once

#include <lmcons.h>

#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

// Room for the longest name in the DOMAIN\user form, with its terminator.
inline constexpr ULONG kUserNameCapacity = DNLEN + 1 + UNLEN + 1;

// The user-name lookup: a size query, then the name (NameSamCompatible) into `name`. Returns
// the name's length, 0 when the lookup failed.
ULONG LookUpUserName(wchar_t (&name)[kUserNameCapacity]) noexcept;

// The copy of the process user's SID: the token opened, its user asked for by size and then
// read into a calloc block, the SID checked, measured and copied into a calloc block of its
// own, the token closed. The copy, or null when a step failed.
UniqueCrtMemory CopyUserSid() noexcept;
