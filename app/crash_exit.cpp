#include "app/crash_exit.h"

namespace {

// Room for the filter and the system's dispatch to it once a stack overflow has used up the
// rest of the main thread's stack.
constexpr ULONG kCrashStackReserve = 64 * 1024;

constexpr char kLinePrefix[] = "Exception 0x";
constexpr char kLineSuffix[] = ": the run ends with this code\r\n";

}  // namespace

unsigned details::FormatCrashLine(DWORD code, char (&buffer)[kCrashLineSize]) noexcept {
    static_assert(sizeof kLinePrefix - 1 + 8 + sizeof kLineSuffix - 1 <= kCrashLineSize);
    unsigned length = 0;
    for (const char c : kLinePrefix) {
        if (c != '\0') {
            buffer[length++] = c;
        }
    }
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 28; shift >= 0; shift -= 4) {
        buffer[length++] = kDigits[(code >> shift) & 0xF];
    }
    for (const char c : kLineSuffix) {
        if (c != '\0') {
            buffer[length++] = c;
        }
    }
    return length;
}

// The process is in an unknown state here: the heap or a lock may be what the crash broke, so
// the line is made on the stack and written straight to the handle, and nothing is logged.
LONG WINAPI details::ReportCrash(EXCEPTION_POINTERS* exception) noexcept {
    const DWORD code = exception != nullptr && exception->ExceptionRecord != nullptr
                           ? exception->ExceptionRecord->ExceptionCode
                           : 0;
    char line[kCrashLineSize];
    const unsigned length = FormatCrashLine(code, line);
    const HANDLE standardError = ::GetStdHandle(STD_ERROR_HANDLE);
    if (standardError != nullptr && standardError != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ::WriteFile(standardError, line, length, &written, nullptr);
    }
    // What the system does once the filter has chosen to handle the exception, done here
    // before the stack is unwound: after a stack overflow the unwinding itself can run out of
    // stack again (Wine then never ends the process). Nothing of the process runs any more.
    ::TerminateProcess(::GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

void EndRunOnCrash() noexcept {
    // An unattended run must fail, not wait for someone to answer a box about a missing disk
    // or a crashed program.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
                   SEM_NOOPENFILEERRORBOX);
    ULONG reserve = kCrashStackReserve;
    ::SetThreadStackGuarantee(&reserve);
    ::SetUnhandledExceptionFilter(details::ReportCrash);
}
