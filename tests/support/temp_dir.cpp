#include "tests/support/temp_dir.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "winutil/file_system.h"
#include "winutil/grow_buffer.h"
#include "winutil/windows_api.h"

namespace {

std::wstring TempRoot() {
    std::wstring root = ReadGrowingBuffer(
        [](wchar_t* buffer, DWORD capacity) { return ::GetTempPathW(capacity, buffer); });
    if (root.empty()) {
        throw std::runtime_error("GetTempPathW failed");
    }
    while (!root.empty() && root.back() == L'\\') {
        root.pop_back();
    }
    return root;
}

}  // namespace

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    const std::wstring root = TempRoot();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        // Short names keep the working directories of tests short (Wine dislikes deep ones).
        std::wstring candidate = root + L"\\ec" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                                 std::to_wstring(counter++);
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // In its long-path form, so that folders nested deeper than the classic limit go too.
    std::wstring longPath = path_;
    AddLongPathPrefix(&longPath);
    std::filesystem::remove_all(std::filesystem::path(longPath), ignored);
}
