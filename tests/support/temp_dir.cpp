#include "tests/support/temp_dir.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "winutil/file_system.h"
#include "winutil/grow_buffer.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

namespace {

std::wstring TempRoot() {
    std::wstring root = ReadGrowingBuffer([](wchar_t* buffer, DWORD capacity) {
        return ::GetTempPathW(capacity, buffer);
    });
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

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    DWORD written = 0;
    return ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size();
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
    while (::ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) {
        bytes.append(chunk, read);
    }
    return bytes;
}

std::wstring Utf16LeToWide(const std::string& bytes) {
    std::wstring text;
    text.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return text;
}
