// The target of a conversion: one self-contained HTML page (no scripts, no outside files)
// that shows the dossier's text as it stands.
#pragma once

#include <string>
#include <string_view>

// The text with the characters that mean something in HTML written as references, so the
// page shows it literally. NUL, which HTML does not allow, shows as U+FFFD.
std::wstring EscapeHtml(std::wstring_view text);

// The whole page, titled with the source's file name.
std::wstring RenderDossierPage(std::wstring_view sourceName, std::wstring_view text);
