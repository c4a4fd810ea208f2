// Splitting a DOMAIN\user name into its two parts.
#pragma once

#include <string>

// Splits at every backslash, empty parts kept. Exactly two parts give the domain and the
// user name; any other count leaves both empty.
void SplitUserName(const std::wstring& name, std::wstring& domain, std::wstring& user);
