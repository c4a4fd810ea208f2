// The export of the stand-in library: reads a dossier and writes it as an HTML page.
// Failures return the Win32 code of the call that failed; null arguments give E_POINTER.

#include <string>
#include <string_view>

#include "energy/dossier_page.h"
#include "energy/source_text.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

namespace {

// Dossiers are small documents; a page of a larger file would not be worth showing, and the
// cap keeps every length within the int counts of the conversion calls.
constexpr LONGLONG kMaxSourceSize = 64LL * 1024 * 1024;

DWORD ReadWholeFile(HANDLE file, std::string& bytes) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size)) {
        return ::GetLastError();
    }
    if (size.QuadPart > kMaxSourceSize) {
        return ERROR_FILE_TOO_LARGE;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        if (!::ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read,
                        nullptr)) {
            return ::GetLastError();
        }
        if (read == 0) {
            break;  // the file shrank while we read it
        }
        done += read;
    }
    bytes.resize(done);
    return ERROR_SUCCESS;
}

DWORD WriteWholeFile(HANDLE file, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                         &written, nullptr)) {
            return ::GetLastError();
        }
        done += written;
    }
    return ERROR_SUCCESS;
}

std::wstring_view FileNameOf(std::wstring_view path) {
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

extern "C" DWORD WINAPI ConvertEnergyDossier(const wchar_t* source, const wchar_t* target) {
    if (source == nullptr || target == nullptr) {
        return static_cast<DWORD>(E_POINTER);
    }

    // The source stays open, shared for reading only, until the page is written: a target
    // that names the same file then fails with a sharing violation instead of replacing the
    // dossier with its own page.
    UniqueFileHandle in(::CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in) {
        return ::GetLastError();
    }
    std::string bytes;
    if (const DWORD error = ReadWholeFile(in.get(), bytes); error != ERROR_SUCCESS) {
        return error;
    }
    std::wstring text;
    if (const DWORD error = DecodeSourceText(bytes, text); error != ERROR_SUCCESS) {
        return error;
    }
    std::string page;
    if (const DWORD error = EncodeUtf8(RenderDossierPage(FileNameOf(source), text), page);
        error != ERROR_SUCCESS) {
        return error;
    }

    UniqueFileHandle out(::CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) {
        return ::GetLastError();
    }
    if (const DWORD error = WriteWholeFile(out.get(), page); error != ERROR_SUCCESS) {
        // No half-written page is left behind.
        out.reset();
        ::DeleteFileW(target);
        return error;
    }
    return ERROR_SUCCESS;
}
