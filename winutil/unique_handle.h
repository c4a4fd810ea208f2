// Owners for Win32 handles and heap blocks. One template; one traits type per kind of
// handle names its invalid value and its close function. Handles that are invalid as null
// (mutex, event, thread, module, event source) are kept apart from those that are invalid as
// INVALID_HANDLE_VALUE (files, searches), so the two can never be mixed up.
#pragma once

#include <cstdlib>
#include <utility>

#include "winutil/windows_api.h"

template <typename Traits>
class UniqueResource {
  public:
    using pointer = typename Traits::pointer;

    UniqueResource() noexcept = default;
    explicit UniqueResource(pointer value) noexcept : value_(value) {}
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ~UniqueResource() { reset(); }

    [[nodiscard]] pointer get() const noexcept { return value_; }
    [[nodiscard]] bool valid() const noexcept { return value_ != Traits::Invalid(); }
    explicit operator bool() const noexcept { return valid(); }

    // Gives up ownership without closing.
    [[nodiscard]] pointer release() noexcept { return std::exchange(value_, Traits::Invalid()); }

    // Closing keeps the thread's last-error value: callers read GetLastError() after a
    // failed call and may clean up before they report it.
    void reset(pointer value = Traits::Invalid()) noexcept {
        pointer old = std::exchange(value_, value);
        if (old != Traits::Invalid()) {
            const DWORD lastError = ::GetLastError();
            Traits::Close(old);
            ::SetLastError(lastError);
        }
    }

    // For out-parameters of C APIs: closes what is held and hands out the slot.
    [[nodiscard]] pointer* put() noexcept {
        reset();
        return &value_;
    }

  private:
    pointer value_ = Traits::Invalid();
};

struct NullHandleTraits {
    using pointer = HANDLE;
    static pointer Invalid() noexcept { return nullptr; }
    static void Close(pointer h) noexcept { ::CloseHandle(h); }
};

struct FileHandleTraits {
    using pointer = HANDLE;
    static pointer Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(pointer h) noexcept { ::CloseHandle(h); }
};

struct FindHandleTraits {
    using pointer = HANDLE;
    static pointer Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(pointer h) noexcept { ::FindClose(h); }
};

struct ModuleTraits {
    using pointer = HMODULE;
    static pointer Invalid() noexcept { return nullptr; }
    static void Close(pointer h) noexcept { ::FreeLibrary(h); }
};

struct EventSourceTraits {
    using pointer = HANDLE;
    static pointer Invalid() noexcept { return nullptr; }
    static void Close(pointer h) noexcept { ::DeregisterEventSource(h); }
};

struct LocalMemoryTraits {
    using pointer = HLOCAL;
    static pointer Invalid() noexcept { return nullptr; }
    static void Close(pointer p) noexcept { ::LocalFree(p); }
};

struct CrtMemoryTraits {
    using pointer = void*;
    static pointer Invalid() noexcept { return nullptr; }
    static void Close(pointer p) noexcept { std::free(p); }
};

using UniqueHandle = UniqueResource<NullHandleTraits>;        // mutex, event, thread, token
using UniqueFileHandle = UniqueResource<FileHandleTraits>;    // CreateFileW
using UniqueFindHandle = UniqueResource<FindHandleTraits>;    // FindFirstFileW
using UniqueModule = UniqueResource<ModuleTraits>;            // LoadLibraryExW
using UniqueEventSource = UniqueResource<EventSourceTraits>;  // RegisterEventSourceW
using UniqueLocalMemory = UniqueResource<LocalMemoryTraits>;  // LocalAlloc, FormatMessageW
using UniqueCrtMemory = UniqueResource<CrtMemoryTraits>;      // calloc
