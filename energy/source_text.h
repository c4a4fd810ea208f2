// Reading a dossier's bytes as text.
#pragma once

#include <string>

#include "winutil/windows_api.h"

// Decodes the bytes of a source file into UTF-16 text. Accepted are UTF-8, with or without
// its byte-order mark (so plain ASCII too), and UTF-16LE that starts with its byte-order
// mark. Any other encoding, UTF-16 without the mark included, is read as UTF-8 and is
// refused unless it happens to be valid UTF-8. Returns 0, or ERROR_NO_UNICODE_TRANSLATION
// for bytes that are not valid in the chosen encoding.
DWORD DecodeSourceText(const std::string& bytes, std::wstring& text);

// The UTF-8 form of UTF-16 text; ERROR_NO_UNICODE_TRANSLATION for an unpaired surrogate.
DWORD EncodeUtf8(const std::wstring& text, std::string& bytes);
