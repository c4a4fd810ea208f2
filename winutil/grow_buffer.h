// The one grow-buffer loop for system calls that fill a caller's buffer with text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "winutil/windows_api.h"

// Calls `fill(buffer, capacity)` with a larger buffer until the text fits, and returns it.
// `fill` returns the text's length without its terminator when it fit; a value of at least
// `capacity` when it did not, either the size it needs (GetSystemDirectoryW, GetTempPathW) or
// the capacity itself for calls that cut the text to fit (GetModuleFileNameW); 0 on failure,
// which gives an empty text. Past 32,768 characters, longer than any path the system takes,
// the text is given up as empty rather than grown further.
template <typename Fill>
std::wstring ReadGrowingBuffer(Fill fill) {
    constexpr std::size_t kLongestPath = 0x8000;
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const std::size_t length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() > kLongestPath) {
            return {};
        }
        buffer.assign(std::max(length + 1, buffer.size() * 2), L'\0');
    }
}
