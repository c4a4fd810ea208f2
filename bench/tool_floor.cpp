// The system work of one tool run, done plainly on one thread: the library loaded and its
// function called as the tool does, the event source registered and deregistered, and for the
// run's one message the identity queries, one line appended to a log file of this program's
// own and the message on standard output. The whole-run figure compares the tool against it,
// so what shows is the cost of the tool's own code and of its writer thread, not of calls that
// any program doing the tool's job must make. The line's text (with the time text's
// conversions) and the log path's long form come from the functions the tool uses, so the
// floor writes what the tool writes.
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <string>

#include "bench/plain_conversion.h"
#include "bench/sample_entry.h"
#include "logging/log_byte_order_mark.h"
#include "logging/log_entry.h"
#include "logging/log_file.h"
#include "logging/log_line.h"
#include "logging/split_user_name.h"
#include "winutil/identity.h"
#include "winutil/path_helpers.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

namespace {

// The tool registers the name of its exe without the extension.
constexpr wchar_t kToolEventSource[] = L"energyconv";

// One line appended as the writer appends it: the same access, sharing and disposition, the
// long-path form of the name, the size read, the byte-order mark on an empty file, the end
// sought, one write, closed.
void AppendLine(std::wstring logPath, const std::wstring& line) {
    AddLongPathPrefix(&logPath);
    UniqueFileHandle file(::CreateFileW(logPath.c_str(), kLogFileAccess, kLogFileSharing, nullptr,
                                        OPEN_ALWAYS, 0, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.get(), &size)) {
        return;
    }
    DWORD written = 0;
    if (size.QuadPart == 0) {
        ::WriteFile(file.get(), kLogByteOrderMark, sizeof kLogByteOrderMark, &written, nullptr);
    }
    if (::SetFilePointerEx(file.get(), LARGE_INTEGER{}, nullptr, FILE_END)) {
        ::WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)),
                    &written, nullptr);
    }
}

// The console step as the writer takes it for output that is not a console.
void PrintMessage(const std::wstring& message) {
    const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        const std::wstring line = message + L"\n";
        DWORD written = 0;
        ::WriteConsoleW(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    std::fwprintf(stdout, L"%ls\n", message.c_str());
    std::fflush(stdout);
}

void LogOutcome(const std::wstring& modulePath) {
    LogEntry entry;
    ::GetSystemTimeAsFileTime(&entry.Time);
    entry.ThreadId = ::GetCurrentThreadId();
    std::wstring user;
    if (GetCurrentUserName(user) == ERROR_SUCCESS) {
        SplitUserName(user, entry.UserDomain, entry.UserName);
    }
    GetProcessUserSid(&entry.Sid);  // carried by the entry until it is written
    entry.Level = kSampleLevel;
    entry.Context.assign(kSampleContext);
    entry.Message.assign(kSampleMessage);
    PrintMessage(entry.Message);
    AppendLine(modulePath + L".log", FormatLogLine(entry, kAllLineFields));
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
