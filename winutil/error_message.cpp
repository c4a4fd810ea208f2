#include "winutil/error_message.h"

#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "winutil/library_search.h"
#include "winutil/unique_handle.h"

namespace {

struct AdsiErrorName {
    DWORD code;
    const wchar_t* name;
};

// Searched in this order; the end row has code 0. 0x80005011 to 0x80005013 have no name.
constexpr std::array<AdsiErrorName, 19> kAdsiErrorNames{{
    {0x80005000, L"E_ADS_BAD_PATHNAME"},
    {0x80005001, L"E_ADS_INVALID_DOMAIN_OBJECT"},
    {0x80005002, L"E_ADS_INVALID_USER_OBJECT"},
    {0x80005003, L"E_ADS_INVALID_COMPUTER_OBJECT"},
    {0x80005004, L"E_ADS_UNKNOWN_OBJECT"},
    {0x80005005, L"E_ADS_PROPERTY_NOT_SET"},
    {0x80005006, L"E_ADS_PROPERTY_NOT_SUPPORTED"},
    {0x80005007, L"E_ADS_PROPERTY_INVALID"},
    {0x80005008, L"E_ADS_BAD_PARAMETER"},
    {0x80005009, L"E_ADS_OBJECT_UNBOUND"},
    {0x8000500A, L"E_ADS_PROPERTY_NOT_MODIFIED"},
    {0x8000500B, L"E_ADS_PROPERTY_MODIFIED"},
    {0x8000500C, L"E_ADS_CANT_CONVERT_DATATYPE"},
    {0x8000500D, L"E_ADS_PROPERTY_NOT_FOUND"},
    {0x8000500E, L"E_ADS_OBJECT_EXISTS"},
    {0x8000500F, L"E_ADS_SCHEMA_VIOLATION"},
    {0x80005010, L"E_ADS_COLUMN_NOT_SET"},
    {0x80005014, L"E_ADS_INVALID_FILTER"},
    {0, nullptr},
}};

constexpr DWORD kAdsiMask = 0x80005000;
constexpr DWORD kPdhWarningMask = 0x80000700;
constexpr DWORD kPdhErrorMask = 0xC0000B00;

constexpr bool HasAllBits(DWORD code, DWORD mask) noexcept {
    return (code & mask) == mask;
}

// The message-table library of a source, loaded as data only and from System32 only, so a
// planted copy beside the exe, in the current folder or on PATH is never mapped
// (winutil/library_search.cpp).
UniqueModule LoadMessageTable(details::MessageSource source) {
    const wchar_t* name = nullptr;
    switch (source) {
        case details::MessageSource::NetworkManagement:
            name = L"netmsg.dll";
            break;
        case details::MessageSource::PerformanceData:
            name = L"pdh.dll";
            break;
        case details::MessageSource::AdsiNames:
        case details::MessageSource::System:
            return UniqueModule();
    }
    DWORD error = ERROR_SUCCESS;
    return UniqueModule(LoadSystem32Library(name, LOAD_LIBRARY_AS_DATAFILE, error));
}

}  // namespace

details::MessageSource details::ChooseMessageSource(DWORD code) noexcept {
    if (HasAllBits(code, kAdsiMask)) {
        return details::MessageSource::AdsiNames;
    }
    if (code >= 2100 && code <= 2999) {
        return details::MessageSource::NetworkManagement;
    }
    if (HasAllBits(code, kPdhWarningMask) || HasAllBits(code, kPdhErrorMask)) {
        return details::MessageSource::PerformanceData;
    }
    return details::MessageSource::System;
}

std::wstring GetAdsiErrorName(DWORD code) {
    for (const AdsiErrorName& row : kAdsiErrorNames) {
        if (row.code == 0) {
            break;
        }
        if (row.code == code) {
            return row.name;
        }
    }
    return {};
}

std::wstring GetErrorMessage(DWORD code) {
    if (code == ERROR_SUCCESS) {
        code = ::GetLastError();
    }

    const details::MessageSource source = details::ChooseMessageSource(code);
    if (source == details::MessageSource::AdsiNames) {
        return GetAdsiErrorName(code);
    }

    std::wstring result;
    {
        const UniqueModule table = LoadMessageTable(source);
        DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                      FORMAT_MESSAGE_FROM_SYSTEM;
        if (table) {
            flags |= FORMAT_MESSAGE_FROM_HMODULE;
        }
        wchar_t* buffer = nullptr;
        const DWORD length =
            ::FormatMessageW(flags, table.get(), code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        const UniqueLocalMemory owner(buffer);
        if (length != 0 && buffer != nullptr) {
            result.assign(buffer);
        }
    }
    // Only line feeds go: callers put the text at the end of a log message, and the log line
    // drops carriage returns itself.
    boost::algorithm::trim_right_if(result, boost::algorithm::is_any_of(L"\n"));
    return result;
}

DWORD ErrnoToWin32Error(int value) noexcept {
    switch (value) {
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case ENOSPC:
            return ERROR_DISK_FULL;
        default:
            return ERROR_INVALID_FUNCTION;
    }
}
