// The C runtime's report of an invalid argument to one of its functions.
#pragma once

#include <cstdint>

// Logs the report at Error and returns, so the runtime function fails back to its caller
// instead of ending the process. Release runtimes pass null texts and line 0; a missing text
// shows as "(unknown)". `reserved` is ignored.
void __cdecl InvalidParameterHandler(const wchar_t* expression, const wchar_t* function,
                                     const wchar_t* file, unsigned int line,
                                     std::uintptr_t reserved);
