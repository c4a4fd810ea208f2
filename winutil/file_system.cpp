/*
 * Wraps Win32 file calls so that paths get their long form first and failures come back as error
 * codes, logged when the caller asks. The wrappers turn outcomes a caller can accept, such as a
 * missing file or an existing folder, into success. CreateDirectoryRecursive builds on the others:
 * DirectoryExists finds the deepest folder already present, and CreateDirectoryAPIWrapper makes
 * those below it one at a time.
 */
#include "winutil/file_system.h"

#include <cstring>
#include <vector>

#include "logging/log_message.h"
#include "winutil/error_message.h"
#include "winutil/path_helpers.h"

DWORD FindFirstFileAPIWrapper(HANDLE* handle, WIN32_FIND_DATAW* findData, bool notFoundIsSuccess,
                              bool logErrors, std::wstring path) {
    if (handle == nullptr || findData == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *handle = INVALID_HANDLE_VALUE;
    std::memset(findData, 0, sizeof *findData);

    AddLongPathPrefix(&path);
    *handle = ::FindFirstFileW(path.c_str(), findData);
    if (*handle != INVALID_HANDLE_VALUE) {
        return ERROR_SUCCESS;
    }
    // Read before logging, whose own system calls could overwrite the thread's last error.
    const DWORD error = ::GetLastError();
    // Success here comes without a search handle, so a caller that sets notFoundIsSuccess must
    // still test *handle.
    if (notFoundIsSuccess && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
        return ERROR_SUCCESS;
    }
    if (logErrors) {
        LogMessage(LogLevel::Error, L"FindFirstFileAPIWrapper",
                   L"FindFirstFile for path '" + path + L"' returned: " + GetErrorMessage(error));
    }
    return error;
}

DWORD CreateFileAPIWrapper(HANDLE* handle, DWORD desiredAccess, DWORD shareMode,
                           LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                           DWORD flagsAndAttributes, HANDLE templateFile, bool notFoundIsSuccess,
                           bool logErrors, bool logNotFound, bool* created, std::wstring path) {
    if (created != nullptr) {
        *created = false;
    }
    if (handle == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }

    AddLongPathPrefix(&path);
    *handle = ::CreateFileW(path.c_str(), desiredAccess, shareMode, securityAttributes,
                            creationDisposition, flagsAndAttributes, templateFile);
    // Needed on success too: with OPEN_ALWAYS only the last error tells a new file from an
    // existing one, so no other call may come between.
    const DWORD error = ::GetLastError();
    if (*handle != INVALID_HANDLE_VALUE) {
        // OPEN_ALWAYS reports an existing file through ERROR_ALREADY_EXISTS and a new one
        // through 0; CREATE_ALWAYS always leaves a new, empty file.
        if (created != nullptr) {
            *created = creationDisposition == CREATE_ALWAYS ||
                       (creationDisposition == OPEN_ALWAYS && error == ERROR_SUCCESS);
        }
        return ERROR_SUCCESS;
    }
    if (notFoundIsSuccess && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
        if (logNotFound) {
            LogMessage(LogLevel::Info, L"CreateFileAPIWrapper",
                       L"File '" + path + L"' does not exist.");
        }
        return ERROR_SUCCESS;
    }
    if (logErrors) {
        LogMessage(LogLevel::Error, L"CreateFileAPIWrapper",
                   L"CreateFile for file '" + path + L"' returned: " + GetErrorMessage(error));
    }
    return error;
}

DWORD CreateDirectoryAPIWrapper(bool logErrors, bool logInfo, std::wstring path) {
    AddLongPathPrefix(&path);
    if (::CreateDirectoryW(path.c_str(), nullptr)) {
        if (logInfo) {
            LogMessage(LogLevel::Info, L"CreateDirectoryAPIWrapper",
                       L"Created the directory '" + path + L"'");
        }
        return ERROR_SUCCESS;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        if (logInfo) {
            LogMessage(LogLevel::Debug, L"CreateDirectoryAPIWrapper",
                       L"Directory already exists: '" + path + L"'");
        }
        return ERROR_SUCCESS;
    }
    if (logErrors) {
        LogMessage(LogLevel::Error, L"CreateDirectoryAPIWrapper",
                   L"The directory '" + path + L"' could not be created because: " +
                       GetErrorMessage(error));
    }
    return error;
}

bool DirectoryExists(const std::wstring& path) {
    std::wstring longPath = path;
    AddLongPathPrefix(&longPath);
    const DWORD attributes = ::GetFileAttributesW(longPath.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would make a missing
    // path look like a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Walks up from the full path until a parent exists, then creates downwards. For C:\a\b\c with
// only C:\a present, the lengths 8 and 6 are recorded, and C:\a\b is made before C:\a\b\c. The
// last folder itself is not looked up first; if it exists, CreateDirectoryAPIWrapper reports
// success.
DWORD CreateDirectoryRecursive(bool logErrors, bool logInfo, std::wstring path) {
    // A loop, not a call per level: a long path of short folder names nests thousands of
    // levels deep, which would overflow the writer thread's stack and hold a copy of the path
    // per level. Every folder of the chain is a prefix of `path`, so their lengths suffice.
    std::vector<std::wstring::size_type> missing;  // deepest first
    std::wstring::size_type length = path.size();
    for (;;) {
        // The walk ran out of parents, as for an empty path or a drive that does not exist.
        // Nothing has been created yet.
        if (length == 0) {
            return ERROR_INVALID_PARAMETER;
        }
        while (length > 0 && path[length - 1] == L'\\') {
            --length;
        }
        missing.push_back(length);
        const std::wstring parent = GetDirectoryFromPath(path.substr(0, length));
        if (DirectoryExists(parent)) {
            break;
        }
        length = parent.size();
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // The long prefix goes onto the substring copy, so the recorded lengths stay right for
        // `path`.
        const DWORD error = CreateDirectoryAPIWrapper(logErrors, logInfo, path.substr(0, *it));
        // Folders made before the failure stay in place.
        if (error != ERROR_SUCCESS) {
            return error;
        }
    }
    return ERROR_SUCCESS;
}
