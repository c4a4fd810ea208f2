// Starting a C runtime thread. _beginthreadex hands the thread's handle back as an integer;
// this is the one place that makes it an owned handle.
#pragma once

#include <cstdint>

#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

// The shape of _beginthreadex, for a caller that lets a test put its own in place.
using BeginThreadFunction = std::uintptr_t(__cdecl*)(void*, unsigned, unsigned(__stdcall*)(void*),
                                                     void*, unsigned, unsigned*);

// Starts `start(argument)` on a new thread through `begin`, _beginthreadex when it is null,
// with the default stack and security. The thread's handle; an empty handle when the thread
// could not be started, with the reason left in errno.
UniqueHandle StartCrtThread(unsigned(__stdcall* start)(void*), void* argument,
                            BeginThreadFunction begin = nullptr);
