/*
 * Edits Windows paths purely as text, without asking the file system whether anything exists.
 * Backslash is the one separator known here. The two extension helpers share FindExtensionDot, so
 * they agree on where a name ends.
 */
#include "winutil/path_helpers.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>

namespace {

// Position of the extension's dot, or npos when the last dot belongs to a folder name or
// there is none.
std::wstring::size_type FindExtensionDot(const std::wstring& path) {
    const auto dot = path.rfind(L'.');
    if (dot == std::wstring::npos) {
        return std::wstring::npos;
    }
    const auto backslash = path.rfind(L'\\');
    // In C:\v1.2\log the last dot belongs to the folder, so the file has no extension.
    if (backslash != std::wstring::npos && backslash > dot) {
        return std::wstring::npos;
    }
    return dot;
}

}  // namespace

void AddLongPathPrefix(std::wstring* path) {
    if (path == nullptr) {
        return;
    }
    // Already in long form; this makes a second call on the same path harmless.
    if (path->starts_with(L"\\\\?")) {
        return;
    }
    if (path->starts_with(L"\\\\")) {
        // \\server\share becomes \\?\UNC\server\share.
        path->insert(2, L"?\\UNC\\");
    } else if (path->size() >= 3 && path->compare(1, 2, L":\\") == 0) {
        // Only a full drive path gets here; relative paths stay as they are, because Windows does
        // not resolve them behind the prefix.
        path->insert(0, L"\\\\?\\");
    }
}

std::wstring GetFileNameFromPath(std::wstring path) {
    const auto backslash = path.rfind(L'\\');
    if (backslash == std::wstring::npos) {
        return path;
    }
    return path.substr(backslash + 1);
}

std::wstring GetPathWithoutExtension(std::wstring path) {
    const auto dot = FindExtensionDot(path);
    if (dot != std::wstring::npos) {
        path.erase(dot);
    }
    return path;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): by value, like the other three helpers.
std::wstring GetExtensionFromPath(std::wstring path) {
    const auto dot = FindExtensionDot(path);
    if (dot == std::wstring::npos) {
        return {};
    }
    return path.substr(dot + 1);
}

std::wstring GetDirectoryFromPath(std::wstring path) {
    boost::algorithm::trim_right_if(path, boost::algorithm::is_any_of(L"\\"));
    const auto backslash = path.rfind(L'\\');
    if (backslash == std::wstring::npos) {
        return {};
    }
    path.erase(backslash);
    return path;
}
