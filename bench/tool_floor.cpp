// The system work of one tool run, done plainly on one thread: the library loaded and its
// function called as the tool does, the event source registered and deregistered, and for the
// run's one message the identity queries, the time text, one line appended to a log file of
// this program's own and the message on standard output. The whole-run figure compares the
// tool against it, so what shows is the cost of the tool's own code and of its writer thread,
// not of calls that any program doing the tool's job must make.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

#include "bench/identity_floor.h"
#include "bench/plain_conversion.h"
#include "logging/log_file.h"
#include "winutil/file_time.h"
#include "winutil/identity.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

namespace {

// The tool registers the name of its exe without the extension.
constexpr wchar_t kToolEventSource[] = L"energyconv";
constexpr wchar_t kMessage[] = L"Finished successfully";

// The user-name lookup as the logger makes it, into a string for the line.
std::wstring UserName() {
    wchar_t name[kUserNameCapacity];
    return {name, LookUpUserName(name)};
}

// The time text's conversions: UTC calendar time, local calendar time, local file time for
// the offset.
std::wstring TimeText(FILETIME utc) {
    SYSTEMTIME utcCalendar{};
    SYSTEMTIME local{};
    if (::FileTimeToSystemTime(&utc, &utcCalendar)) {
        ::SystemTimeToTzSpecificLocalTime(nullptr, &utcCalendar, &local);
    }
    FILETIME localFile{};
    ::FileTimeToLocalFileTime(&utc, &localFile);
    const std::uint64_t utcTicks = FileTimeToTicks(utc);
    const std::uint64_t localTicks = FileTimeToTicks(localFile);
    const bool ahead = localTicks >= utcTicks;
    const std::uint64_t seconds =
        (ahead ? localTicks - utcTicks : utcTicks - localTicks) / 10000000;
    wchar_t text[64];
    std::swprintf(text, std::size(text), L"%04u-%02u-%02u %02u:%02u:%02u.%03u %lc%02llu%02llu",
                  local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                  local.wMilliseconds, ahead ? L'+' : L'-', seconds / 3600, seconds % 3600 / 60);
    return text;
}

// One line appended as the writer appends it: the same access, sharing and disposition, the
// long-path form of the name, the size read, the byte-order mark on an empty file, the end
// sought, one write, closed.
void AppendLine(const std::wstring& logPath, const std::wstring& line) {
    const std::wstring longPath =
        logPath.size() > 2 && logPath[1] == L':' ? L"\\\\?\\" + logPath : logPath;
    UniqueFileHandle file(::CreateFileW(longPath.c_str(), kLogFileAccess, kLogFileSharing, nullptr,
                                        OPEN_ALWAYS, 0, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.get(), &size)) {
        return;
    }
    DWORD written = 0;
    if (size.QuadPart == 0) {
        static constexpr unsigned char kByteOrderMark[] = {0xFF, 0xFE};
        ::WriteFile(file.get(), kByteOrderMark, sizeof kByteOrderMark, &written, nullptr);
    }
    if (::SetFilePointerEx(file.get(), LARGE_INTEGER{}, nullptr, FILE_END)) {
        ::WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)),
                    &written, nullptr);
    }
}

// The console step as the writer takes it for output that is not a console.
void PrintMessage() {
    const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        const std::wstring line = std::wstring(kMessage) + L"\n";
        DWORD written = 0;
        ::WriteConsoleW(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    std::fwprintf(stdout, L"%ls\n", kMessage);
    std::fflush(stdout);
}

void LogOutcome(const std::wstring& modulePath) {
    FILETIME time{};
    ::GetSystemTimeAsFileTime(&time);
    const DWORD threadId = ::GetCurrentThreadId();
    const std::wstring user = UserName();
    const UniqueCrtMemory sid = CopyUserSid();  // carried by the entry until it is written

    const size_t slash = user.find(L'\\');
    const std::wstring domain =
        slash == std::wstring::npos ? std::wstring() : user.substr(0, slash);
    const std::wstring name = slash == std::wstring::npos ? user : user.substr(slash + 1);
    const std::wstring line = TimeText(time) + L",INFO ," + domain + L"," + name + L"," +
                              std::to_wstring(threadId) + L",main," + kMessage + L"\r\n";
    PrintMessage();
    AppendLine(modulePath + L".log", line);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // The console output goes through the user's locale, as the tool's does.
    _wsetlocale(LC_ALL, L"");
    const std::wstring modulePath = GetModuleFilePath();
    const UniqueEventSource eventSource(::RegisterEventSourceW(nullptr, kToolEventSource));
    if (argc != 3) {
        return ERROR_INVALID_PARAMETER;
    }
    const DWORD result = ConvertPlainly(argv[1], argv[2]);
    if (result == ERROR_SUCCESS) {
        LogOutcome(modulePath);
    }
    return static_cast<int>(result);
}
