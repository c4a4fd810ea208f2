/*
 * Moves whole files between disk and byte strings, converts those bytes to and from UTF-16LE, and
 * lists folders. Each file handle is owned by a UniqueFileHandle, so early returns close it too.
 * The share modes differ on purpose: they decide what others may do with the file while it is open
 * here.
 */
#include "tests/support/common/file_io.h"

#include <algorithm>
#include <cstdint>

#include "winutil/file_time.h"
#include "winutil/path_helpers.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    DWORD written = 0;
    // A write that stores fewer bytes than asked counts as a failure, even when the call itself
    // succeeds.
    return ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size();
}

bool WriteAgedFile(const std::wstring& path, const std::string& bytes, int hoursAgo) {
    // File times count in steps of 100 ns, so an hour is 3600 s times 10,000,000.
    constexpr std::uint64_t kTicksPerHour = 36'000'000'000ULL;
    std::wstring longPath = path;
    AddLongPathPrefix(&longPath);
    UniqueFileHandle file(::CreateFileW(longPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    DWORD written = 0;
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    // With hoursAgo 2, the time lies 72,000,000,000 ticks before now.
    const FILETIME time = TicksToFileTime(FileTimeToTicks(now) -
                                          static_cast<std::uint64_t>(hoursAgo) * kTicksPerHour);
    // The time is set after the write, through the same handle, because writing would itself move
    // the last-write time to the present.
    return ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size() && ::SetFileTime(file.get(), nullptr, nullptr, &time);
}

UniqueFileHandle HoldAgainstRenameAndDelete(const std::wstring& path) {
    // FILE_SHARE_DELETE is left out: renaming and deleting need delete access, which Windows
    // refuses while a handle that does not share it is open.
    return UniqueFileHandle(::CreateFileW(path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
}

std::string ReadFileBytes(const std::wstring& path) {
    UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return {};
    }
    std::string bytes;
    char chunk[65536];
    DWORD read = 0;
    // At the end of a file ReadFile succeeds with zero bytes, so the count has to be tested as
    // well as the result.
    while (::ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) {
        bytes.append(chunk, read);
    }
    return bytes;
}

std::wstring Utf16LeToWide(const std::string& bytes) {
    std::wstring text;
    text.reserve(bytes.size() / 2);
    // The bound i + 1 leaves out a last odd byte, which makes no code unit; empty input gives
    // empty text.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Low byte first: 41 00 becomes L'A'. Without the casts to unsigned char, a low byte such
        // as E9 could be sign-extended and overwrite the high one.
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return text;
}

std::string WideToUtf16Le(const std::wstring& text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const wchar_t c : text) {
        // The low byte goes first: 0x20AC is stored as AC 20.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return bytes;
}

std::vector<std::wstring> FilesMatching(const std::wstring& folder, const std::wstring& pattern) {
    std::wstring search = folder + L"\\" + pattern;
    AddLongPathPrefix(&search);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    UniqueFindHandle found(::FindFirstFileW(search.c_str(), &data));
    // When nothing matches there is no search handle, and the list stays empty.
    if (found) {
        do {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                names.push_back(data.cFileName);
            }
        } while (::FindNextFileW(found.get(), &data));
    }
    // The order in which Windows lists names depends on the file system. This sort compares
    // characters, not numbers, so "a.10" comes before "a.9".
    std::sort(names.begin(), names.end());
    return names;
}
