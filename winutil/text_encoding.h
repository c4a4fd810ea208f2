// Conversion between UTF-16 text and the bytes of a code page (UTF-8, the ANSI code page).
#pragma once

#include <string>
#include <string_view>

#include "winutil/windows_api.h"

// Bytes of `codePage` to UTF-16. With `strict`, input that is not valid in the code page fails
// with ERROR_NO_UNICODE_TRANSLATION (1113); without it, such bytes become U+FFFD. Returns a
// Win32 error code; `text` is empty on failure.
DWORD MultiByteToWide(std::string_view bytes, UINT codePage, bool strict, std::wstring& text);

// UTF-16 to bytes of `codePage`. `strict` applies to UTF-8 only (the system checks nothing else
// this way): an unpaired surrogate then fails with ERROR_NO_UNICODE_TRANSLATION. Characters
// that the code page lacks become its default character. Returns a Win32 error code; `bytes` is
// empty on failure.
DWORD WideToMultiByte(std::wstring_view text, UINT codePage, bool strict, std::string& bytes);

// UTF-8 and back for text that is known to be well formed (paths, messages of our own); what
// cannot be converted is replaced, never reported.
std::wstring Utf8ToWide(std::string_view bytes);
std::string WideToUtf8(std::wstring_view text);
