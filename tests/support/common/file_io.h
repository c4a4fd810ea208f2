// Reading and writing whole files in tests, holding one, and listing a folder.
#pragma once

#include <string>
#include <vector>

#include "winutil/unique_handle.h"

// Writes bytes to a file, replacing it; false on failure.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);

// Writes bytes to a file, replacing it, and sets its last-write time `hoursAgo` hours back, for
// files whose age counts; a path of any length. False on failure.
bool WriteAgedFile(const std::wstring& path, const std::string& bytes, int hoursAgo);

// Opens an existing file for reading, sharing reading and writing but not deletion: while the
// handle lives, the file can be written but neither renamed nor deleted.
UniqueFileHandle HoldAgainstRenameAndDelete(const std::wstring& path);

// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);

// Decodes a UTF-16LE byte string, and encodes one.
std::wstring Utf16LeToWide(const std::string& bytes);
std::string WideToUtf16Le(const std::wstring& text);

// The names of the files (not folders) in `folder` that match the wildcard `pattern`, sorted.
std::vector<std::wstring> FilesMatching(const std::wstring& folder, const std::wstring& pattern);
