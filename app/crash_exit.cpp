#include "app/crash_exit.h"

#include "app/crash_line_writer.h"
#include "app/run_ending.h"

#ifdef _MSC_VER
#include <cstdlib>
#endif

namespace {

// GCC's unwinder raises "GCC" with the customer bit and a type in bits 24 to 27 (0 to throw).
constexpr DWORD kGccExceptionCode = 0x20474343;
constexpr DWORD kGccExceptionTypeBits = 0x0F000000;
constexpr DWORD kVisualCppExceptionCode = 0xE06D7363;

constexpr char kLinePrefix[] = "Exception 0x";
constexpr char kLineSuffix[] = ": the run ends with this code\r\n";
constexpr char kOtherCodeSuffix[] = ": the run ends with code ";
constexpr char kLineEnd[] = "\r\n";

// The filter that was in place before ours, read by the filter on any thread: the C++
// runtime's own (MinGW-w64's start-up code installs one), or none.
LPTOP_LEVEL_EXCEPTION_FILTER replacedFilter = nullptr;

template <unsigned Size>
void Append(const char (&text)[Size], char* buffer, unsigned& length) noexcept {
    for (unsigned i = 0; i + 1 < Size; ++i) {
        buffer[length++] = text[i];
    }
}

}  // namespace

bool details::IsCppRuntimeCode(DWORD code) noexcept {
    return (code & ~kGccExceptionTypeBits) == kGccExceptionCode || code == kVisualCppExceptionCode;
}

details::CrashEnding details::EndingFor(const EXCEPTION_POINTERS* exception) noexcept {
    const DWORD code = exception != nullptr && exception->ExceptionRecord != nullptr
                           ? exception->ExceptionRecord->ExceptionCode
                           : 0;
    return {code, code != 0 ? code : static_cast<DWORD>(ERROR_FUNCTION_FAILED)};
}

unsigned details::FormatCrashLine(CrashEnding ending, char (&buffer)[kCrashLineCapacity]) noexcept {
    static_assert(sizeof kLinePrefix - 1 + 8 + sizeof kLineSuffix - 1 <= kCrashLineCapacity);
    static_assert(sizeof kLinePrefix - 1 + 8 + sizeof kOtherCodeSuffix - 1 + 10 + sizeof kLineEnd -
                      1 <=
                  kCrashLineCapacity);
    unsigned length = 0;
    Append(kLinePrefix, buffer, length);
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 28; shift >= 0; shift -= 4) {
        buffer[length++] = kDigits[(ending.code >> shift) & 0xF];
    }
    if (ending.exitCode == ending.code) {
        Append(kLineSuffix, buffer, length);
        return length;
    }
    Append(kOtherCodeSuffix, buffer, length);
    char digits[10];
    unsigned count = 0;
    DWORD rest = ending.exitCode;
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    while (count != 0) {
        buffer[length++] = digits[--count];
    }
    Append(kLineEnd, buffer, length);
    return length;
}

// The process is in an unknown state here: the heap or a lock may be what the crash broke, so
// the line is made on the stack and handed to the writer made at start, and nothing is logged.
LONG WINAPI details::ReportCrash(EXCEPTION_POINTERS* exception) noexcept {
    const CrashEnding ending = EndingFor(exception);
    if (IsCppRuntimeCode(ending.code) && replacedFilter != nullptr) {
        // A C++ exception that no handler caught: its runtime ends the run (terminate, with the
        // exception's text), as it did before this filter took the runtime's place. MinGW-w64's
        // filter lets a GCC throw return, and the runtime then calls terminate; that ending may
        // never finish, so another thread ends the run once its bound has passed.
        if (!ClaimEnding(EndingKind::Crash, kCppRuntimeExitCode, kHandOffWaitMs)) {
            AwaitEndingUnderWay();
        }
        ArmEndingBound();
        const LONG verdict = replacedFilter(exception);
        if (verdict != EXCEPTION_CONTINUE_SEARCH) {
            return verdict;
        }
        // Not handled (another compiler's code, which this build's runtime does not know): left
        // to the system, it would start the debugger, so the run ends as any other crash does.
        ChangeCrashEnding(ending.exitCode, kCrashLineWaitMs);
    } else if (!ClaimEnding(EndingKind::Crash, ending.exitCode, kCrashLineWaitMs)) {
        // Another crash's line is on its way: the run ends with the code that line names.
        AwaitEndingUnderWay();
    }
    char line[kCrashLineCapacity];
    const unsigned length = FormatCrashLine(ending, line);
    const HANDLE standardError = ::GetStdHandle(STD_ERROR_HANDLE);
    if (standardError != nullptr && standardError != INVALID_HANDLE_VALUE) {
        WriteCrashLine(standardError, line, length, kCrashLineWaitMs);
    }
    // What the system does once the filter has chosen to handle the exception, done here
    // before the stack is unwound: after a stack overflow the unwinding itself can run out of
    // stack again (Wine then never ends the process). Nothing of the process runs any more.
    ::TerminateProcess(::GetCurrentProcess(), ending.exitCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

void EndRunOnCrash() noexcept {
    // An unattended run must fail, not wait for someone to answer a box about a missing disk
    // or a crashed program.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
                   SEM_NOOPENFILEERRORBOX);
#ifdef _MSC_VER
    // abort() in a library would otherwise start error reporting before it ends the run with 3.
    _set_abort_behavior(0, _CALL_REPORTFAULT);
#endif
    // Made now, while the process is sound: the filter may need neither the heap nor a lock.
    PrepareCrashLineWriter();
    PrepareEndingBound();
    ULONG reserve = details::kCrashStackReserve;
    ::SetThreadStackGuarantee(&reserve);
    const LPTOP_LEVEL_EXCEPTION_FILTER previous =
        ::SetUnhandledExceptionFilter(details::ReportCrash);
    // Called again, it would find itself in place and hand C++ exceptions to itself.
    if (previous != details::ReportCrash) {
        replacedFilter = previous;
    }
}
