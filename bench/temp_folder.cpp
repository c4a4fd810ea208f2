/*
 * Claims a directory named by process id and a running counter, and deletes it recursively when
 * the object ends.
 */
#include "bench/temp_folder.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "winutil/windows_api.h"

TempFolder::TempFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    // A result above MAX_PATH is the buffer size needed, not a length written.
    if (length == 0 || length > MAX_PATH) {
        throw std::runtime_error("GetTempPathW failed");
    }
    std::wstring root(buffer, length);
    while (!root.empty() && root.back() == L'\\') {
        root.pop_back();
    }
    static unsigned counter = 0;
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        std::wstring candidate = root + L"\\ecbench" + std::to_wstring(::GetCurrentProcessId()) +
                                 L"_" + std::to_wstring(counter++);
        // Fails when the name already exists; the next number is then tried.
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
    // Receives a failed removal, which would otherwise throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path_), ignored);
}
