#include "logging/log_line.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>

#include "winutil/file_time.h"

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;

}  // namespace

const wchar_t* details::GetLevelTag(LogLevel level) noexcept {
    switch (level) {
        case LogLevel::Debug:
            return L"DEBUG,";
        case LogLevel::Info:
            return L"INFO ,";
        case LogLevel::Warning:
            return L"WARN ,";
        case LogLevel::Error:
            return L"ERROR,";
        case LogLevel::Critical:
            return L"CRTCL,";
        case LogLevel::None:
            return L"NONE ,";
    }
    // Any 32-bit value may be submitted; the ones without a name still get a tag of the
    // same width so that the columns of the file stay aligned.
    return L"UNKNW,";
}

std::wstring FormatLogLine(const LogEntry& entry, std::uint32_t lineFields) {
    std::wstring line;
    if ((lineFields & LineTime) != 0) {
        line += GetTimestampString(entry.Time);
        line += L',';
    }
    if ((lineFields & LineLevel) != 0) {
        line += details::GetLevelTag(entry.Level);
    }
    if ((lineFields & LineUser) != 0) {
        line += entry.UserDomain;
        line += L',';
        line += entry.UserName;
        line += L',';
    }
    if ((lineFields & LineThreadId) != 0) {
        line += (boost::wformat(L"%d,") % entry.ThreadId).str();
    }
    if ((lineFields & LineContext) != 0) {
        line += entry.Context;
        line += L',';
    }

    // Inner line breaks become blanks so that the words of a multi-line message stay apart
    // on its single line.
    std::wstring message = entry.Message;
    boost::algorithm::trim_if(message, boost::algorithm::is_any_of(L" \t\n\r"));
    boost::algorithm::replace_all(message, L"\n", L" ");
    line += message;

    // One entry is one line: no break may survive anywhere, not even in the context or the
    // user's names, or a reader of the file would see a torn entry.
    boost::algorithm::erase_all(line, L"\r");
    boost::algorithm::erase_all(line, L"\n");
    line += L"\r\n";
    return line;
}

std::wstring GetTimestampString(FILETIME utcTime) {
    if (FileTimeToTicks(utcTime) == 0) {
        ::GetSystemTimeAsFileTime(&utcTime);
    }

    // Zero-initialised so that a time the system cannot convert still gives a defined text
    // instead of whatever the stack held.
    SYSTEMTIME utcCalendar{};
    SYSTEMTIME localCalendar{};
    if (::FileTimeToSystemTime(&utcTime, &utcCalendar)) {
        ::SystemTimeToTzSpecificLocalTime(nullptr, &utcCalendar, &localCalendar);
    }

    // The offset is what the system adds to this moment, not the zone's standard bias, so
    // it includes daylight-saving time.
    FILETIME localTime{};
    if (!::FileTimeToLocalFileTime(&utcTime, &localTime)) {
        localTime = utcTime;
    }
    const std::uint64_t utc = FileTimeToTicks(utcTime);
    const std::uint64_t local = FileTimeToTicks(localTime);
    const bool aheadOfUtc = local >= utc;
    const std::uint64_t seconds = (aheadOfUtc ? local - utc : utc - local) / kTicksPerSecond;

    return details::FormatTimestamp(localCalendar, aheadOfUtc,
                                    static_cast<unsigned>(seconds / 3600),
                                    static_cast<unsigned>(seconds % 3600 / 60));
}

std::wstring details::FormatTimestamp(const SYSTEMTIME& localTime, bool aheadOfUtc,
                                      unsigned offsetHours, unsigned offsetMinutes) {
    return (boost::wformat(L"%04d-%02d-%02d %02d:%02d:%02d.%03d %s%02d%02d") % localTime.wYear %
            localTime.wMonth % localTime.wDay % localTime.wHour % localTime.wMinute %
            localTime.wSecond % localTime.wMilliseconds % (aheadOfUtc ? L"+" : L"-") % offsetHours %
            offsetMinutes)
        .str();
}
