/*
 * Builds the HTML page in memory as UTF-16 text; the caller encodes it afterwards.
 * RenderDossierPage passes both the file name and the dossier text through EscapeHtml before
 * placing them between fixed markup, so neither can open or close a tag.
 */
#include "energy/dossier_page.h"

std::wstring EscapeHtml(std::wstring_view text) {
    std::wstring escaped;
    escaped.reserve(text.size() + text.size() / 8);
    // One pass over the input, so the ampersands it adds are not escaped again: "a<b" becomes
    // "a&lt;b", not "a&amp;lt;b".
    for (const wchar_t c : text) {
        switch (c) {
            case L'&':
                escaped += L"&amp;";
                break;
            case L'<':
                escaped += L"&lt;";
                break;
            case L'>':
                escaped += L"&gt;";
                break;
            case L'"':
                escaped += L"&quot;";
                break;
            case L'\'':
                escaped += L"&#39;";
                break;
            case L'\0':
                escaped += L"&#xFFFD;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::wstring RenderDossierPage(std::wstring_view sourceName, std::wstring_view text) {
    const std::wstring name = EscapeHtml(sourceName);
    std::wstring page;
    // Only a size estimate, an eighth extra for references and 512 for markup and name: 8000
    // characters reserve 9512, and a longer page still grows.
    page.reserve(text.size() + text.size() / 8 + 512);
    page += L"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    page += name;
    page +=
        L"</title>\n"
        L"<style>\n"
        L"body { font-family: sans-serif; margin: 2em; }\n"
        L"pre { white-space: pre-wrap; overflow-wrap: anywhere; background: #f4f4f4;"
        L" padding: 1em; }\n"
        L"</style>\n</head>\n<body>\n<h1>Energy dossier</h1>\n<p>Converted from ";
    page += name;
    // A parser drops the first line break right after <pre>; this one is the break it drops,
    // so a text that starts with an empty line keeps it.
    page += L"</p>\n<pre>\n";
    page += EscapeHtml(text);
    page += L"</pre>\n</body>\n</html>\n";
    return page;
}
