// The one grow-buffer loop for system calls that fill a caller's buffer with text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "winutil/windows_api.h"

// Calls `fill(buffer, capacity, length)` with a larger buffer until the text fits. `fill`
// returns a Win32 error code; any but 0 ends the loop. On 0 it sets `length` by one rule: below
// `capacity`, the text fit and `length` is its length without the terminator; otherwise it did
// not fit, and a next buffer holds more than `length` characters. A call that reports the
// size it needs (GetUserNameExW, GetSystemDirectoryW) gives that size, and one that cuts the
// text to fit (GetModuleFileNameW) gives `capacity`. A first capacity of 0 makes the first call
// one with a null buffer, for calls that are asked for their size before they get a buffer.
// `text` is emptied first and holds the text on success only. Returns fill's error, or
// ERROR_INSUFFICIENT_BUFFER past 32,768 characters, longer than any path or name the system
// takes, rather than growing further.
template <typename Fill>
DWORD ReadGrowingBuffer(Fill fill, std::wstring& text, std::size_t firstCapacity = MAX_PATH) {
    constexpr std::size_t kLongestText = 0x8000;
    text.clear();
    std::wstring buffer(firstCapacity, L'\0');
    for (;;) {
        std::size_t length = 0;
        const DWORD error = fill(buffer.empty() ? nullptr : buffer.data(),
                                 static_cast<DWORD>(buffer.size()), length);
        if (error != ERROR_SUCCESS) {
            return error;
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            text = std::move(buffer);
            return ERROR_SUCCESS;
        }
        if (buffer.size() > kLongestText) {
            return ERROR_INSUFFICIENT_BUFFER;
        }
        buffer.assign(std::max(length + 1, buffer.size() * 2), L'\0');
    }
}

// The same loop for calls that return `length` by the rule above, or 0 on failure, and whose error
// is not wanted: the text, or empty for a failed call or a text that never fits.
template <typename Fill>
std::wstring ReadGrowingBuffer(Fill fill) {
    std::wstring text;
    ReadGrowingBuffer(
        [&fill](wchar_t* buffer, DWORD capacity, std::size_t& length) -> DWORD {
            length = fill(buffer, capacity);
            return length == 0 ? ERROR_FUNCTION_FAILED : ERROR_SUCCESS;
        },
        text);
    return text;
}
