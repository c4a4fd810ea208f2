#include "tests/support/common/temp_dir.h"

#include <atomic>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "winutil/grow_buffer.h"
#include "winutil/path_helpers.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

namespace {

// How long a folder that will not go yet is tried again: a program that ran in it may hold a
// file or the folder itself for a moment after its end, since Wine closes the handles of an
// ended process behind its exit.
constexpr int kRemoveAttempts = 100;
constexpr DWORD kRemoveRetryMs = 50;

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

// Deletes the folder `root`, a path in its long-path form, and everything in it; true when it
// is gone. Every name is reached through the long-path form, so that folders nested deeper
// than the classic limit go too. Read-only entries are made writable first; a link to a
// folder goes without what it points to. No recursion: a folder chain may be thousands deep.
bool RemoveTree(const std::wstring& root) {
    // Each folder after the one that holds it, so that they are removed from the back.
    std::vector<std::wstring> folders{root};
    for (size_t i = 0; i < folders.size(); ++i) {
        WIN32_FIND_DATAW data;
        UniqueFindHandle found(::FindFirstFileW((folders[i] + L"\\*").c_str(), &data));
        if (!found) {
            continue;
        }
        do {
            const std::wstring_view name = data.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folders[i] + L"\\" + data.cFileName;
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
                ::SetFileAttributesW(path.c_str(),
                                     data.dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
            }
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                ::DeleteFileW(path.c_str());
            } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                ::RemoveDirectoryW(path.c_str());
            } else {
                folders.push_back(path);
            }
        } while (::FindNextFileW(found.get(), &data));
    }
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        ::RemoveDirectoryW(folder->c_str());
    }
    return ::GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES;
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
    std::wstring longPath = path_;
    AddLongPathPrefix(&longPath);
    for (int attempt = 1; !RemoveTree(longPath) && attempt < kRemoveAttempts; ++attempt) {
        ::Sleep(kRemoveRetryMs);
    }
}
