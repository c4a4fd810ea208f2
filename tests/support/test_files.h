// Reading and writing whole files in tests, and listing a folder.
#pragma once

#include <string>
#include <vector>

// Writes bytes to a file, replacing it; false on failure.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);

// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);

// Decodes a UTF-16LE byte string.
std::wstring Utf16LeToWide(const std::string& bytes);

// The names of the files (not folders) in `folder` that match the wildcard `pattern`, sorted.
std::vector<std::wstring> FilesMatching(const std::wstring& folder, const std::wstring& pattern);
