// Pure functions on wide-string Windows paths. Only the backslash separates components.
// The four that cut a path into its parts give drive letters, UNC prefixes, "." and ".." no
// special treatment; the long-path form looks at how the path begins, and at nothing else.
#pragma once

#include <string>

// Gives a drive-absolute or UNC path its long-path form, in place; a null pointer does nothing.
void AddLongPathPrefix(std::wstring* path);

// The text after the last backslash; the whole path without one; empty after a trailing one.
std::wstring GetFileNameFromPath(std::wstring path);

// The path without its extension and the dot before it; unchanged without an extension.
std::wstring GetPathWithoutExtension(std::wstring path);

// The text after the last dot when that dot is not inside a folder name; else empty.
std::wstring GetExtensionFromPath(std::wstring path);

// After trailing backslashes are removed: the text before the last backslash, or empty.
std::wstring GetDirectoryFromPath(std::wstring path);
