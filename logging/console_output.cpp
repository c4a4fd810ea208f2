/*
 * Sends one line to a standard handle by one of two paths: UTF-16 text when GetConsoleMode accepts
 * the handle, otherwise converted bytes through a loop that finishes partial writes. The set of
 * system calls is copied once per line from an atomic pointer, so a swap in the middle of a line
 * cannot mix two sets.
 */
#include "logging/console_output.h"

#include <locale.h>

#include <atomic>

#include "winutil/text_encoding.h"

namespace {

// The C runtime's "C" locale reports no code page; its conversion is Latin-1's.
constexpr UINT kLatin1CodePage = 28591;

// A test's own calls, or null for the system's.
std::atomic<const details::ConsoleCalls*> consoleCalls{nullptr};

// A pipe may take part of a write: the rest follows from where it stopped.
bool WriteAll(const details::ConsoleCalls& calls, HANDLE handle, const char* data, size_t size) {
    while (size > 0) {
        const DWORD chunk = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
        DWORD written = 0;
        // A write that succeeds but takes nothing also ends the loop, which would otherwise never
        // finish.
        if (!calls.writeFile(handle, data, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

UINT details::ConsoleCodePage() noexcept {
    const UINT codePage = ___lc_codepage_func();
    return codePage != 0 ? codePage : kLatin1CodePage;
}

std::string details::ConsoleBytes(std::wstring_view message, UINT codePage) {
    std::string converted;
    WideToMultiByte(message, codePage, /*strict=*/false, converted);
    std::string bytes;
    // The two extra bytes are for the closing CR LF; inner line feeds can still grow the string.
    bytes.reserve(converted.size() + 2);
    for (const char c : converted) {
        // For example, "a\nb" leaves as a, CR, LF, b, CR, LF. A CR already in front of a line feed
        // is kept, giving CR CR LF.
        if (c == '\n') {
            bytes.push_back('\r');
        }
        bytes.push_back(c);
    }
    bytes.append("\r\n");
    return bytes;
}

void WriteConsoleLine(DWORD stdHandle, const std::wstring& message) {
    const HANDLE handle = ::GetStdHandle(stdHandle);
    // GetStdHandle gives null when the process has no such handle and INVALID_HANDLE_VALUE when
    // the call fails.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return;
    }
    const details::ConsoleCalls* replaced = consoleCalls.load();
    const details::ConsoleCalls calls =
        replaced != nullptr
            ? *replaced
            : details::ConsoleCalls{&::GetConsoleMode, &::WriteConsoleW, &::WriteFile};
    DWORD mode = 0;
    if (calls.getConsoleMode(handle, &mode)) {
        const std::wstring line = message + L"\n";
        DWORD written = 0;
        calls.writeConsole(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    const std::string bytes = details::ConsoleBytes(message, details::ConsoleCodePage());
    WriteAll(calls, handle, bytes.data(), bytes.size());
}

void details::SetConsoleCalls(const ConsoleCalls* calls) noexcept {
    consoleCalls.store(calls);
}
