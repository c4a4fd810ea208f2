/*
 * Starts a thread through the C runtime and gives its handle an owner.
 */
#include "winutil/crt_thread.h"

#include <process.h>

UniqueHandle StartCrtThread(unsigned(__stdcall* start)(void*), void* argument,
                            BeginThreadFunction begin) {
    // A failed _beginthreadex returns 0, which becomes a null handle and so an empty owner.
    const std::uintptr_t thread =
        (begin != nullptr ? begin : &::_beginthreadex)(nullptr, 0, start, argument, 0, nullptr);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): _beginthreadex returns the handle as an integer.
    return UniqueHandle(reinterpret_cast<HANDLE>(thread));
}
