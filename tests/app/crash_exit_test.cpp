#include "app/crash_exit.h"

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/app/tool_folder.h"
#include "tests/support/common/wait_limits.h"
#include "tests/support/gtest/child_role.h"
#include "tests/support/gtest/joined_threads.h"
#include "winutil/unique_handle.h"

namespace {

TEST(CrashExit, TheLineNamesTheCodeInEightHexDigitsAndAnExitCodeOfItsOwn) {
    const struct {
        details::CrashEnding ending;
        const char* line;
    } cases[] = {
        {{EXCEPTION_ACCESS_VIOLATION, EXCEPTION_ACCESS_VIOLATION},
         "Exception 0xC0000005: the run ends with this code\r\n"},
        {{0x1, 0x1}, "Exception 0x00000001: the run ends with this code\r\n"},
        {{0xFFFFFFFF, 0xFFFFFFFF}, "Exception 0xFFFFFFFF: the run ends with this code\r\n"},
        {{0, ERROR_FUNCTION_FAILED}, "Exception 0x00000000: the run ends with code 1627\r\n"},
        // The longest line there can be.
        {{0, 0xFFFFFFFF}, "Exception 0x00000000: the run ends with code 4294967295\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        char buffer[kCrashLineCapacity];
        const unsigned length = details::FormatCrashLine(c.ending, buffer);
        EXPECT_EQ(std::string(buffer, length), c.line);
    }
}

// A code of 0 is what a successful run ends with, so a crash may not end with it.
TEST(CrashExit, EndsWithTheExceptionsCodeOr1627InPlaceOfZero) {
    EXCEPTION_RECORD record{};
    EXCEPTION_POINTERS pointers{&record, nullptr};
    EXCEPTION_POINTERS noRecord{nullptr, nullptr};
    const struct {
        const char* name;
        const EXCEPTION_POINTERS* exception;
        DWORD recordCode;
        DWORD code;
        DWORD exitCode;
    } cases[] = {
        {"AccessViolation", &pointers, EXCEPTION_ACCESS_VIOLATION, EXCEPTION_ACCESS_VIOLATION,
         EXCEPTION_ACCESS_VIOLATION},
        {"RaisedCode", &pointers, 0xE0C0FFEE, 0xE0C0FFEE, 0xE0C0FFEE},
        {"RaisedZero", &pointers, 0, 0, ERROR_FUNCTION_FAILED},
        {"NoRecord", &noRecord, 0, 0, ERROR_FUNCTION_FAILED},
        {"NoPointers", nullptr, 0, 0, ERROR_FUNCTION_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record.ExceptionCode = c.recordCode;
        const details::CrashEnding ending = details::EndingFor(c.exception);
        EXPECT_EQ(ending.code, c.code);
        EXPECT_EQ(ending.exitCode, c.exitCode);
    }
}

// What the filter is promised of the stack after an overflow on the set-up's thread.
constexpr ULONG kPromisedStackBytes = 64 * 1024;

// The process's error mode and last-chance filter, put back after the test. The set-up runs on
// a thread of its own, whose stack guarantee ends with it.
class CrashExitTest : public testing::Test {
  protected:
    void TearDown() override {
        ::SetErrorMode(modeBefore_);
        ::SetUnhandledExceptionFilter(filterBefore_);
    }

    // Runs the set-up on a fresh thread and returns the stack guarantee it left there (a size
    // of 0 reads the guarantee and changes nothing).
    static ULONG SetUpOnAThread() {
        auto guarantee = StartOnThread([] {
            ULONG before = 0;
            EXPECT_TRUE(::SetThreadStackGuarantee(&before)) << ::GetLastError();
            EXPECT_LT(before, kPromisedStackBytes) << "a fresh thread has it already";
            EndRunOnCrash();
            ULONG after = 0;
            EXPECT_TRUE(::SetThreadStackGuarantee(&after)) << ::GetLastError();
            return after;
        });
        if (!guarantee.EndedWithin(kStepLimitMs)) {
            FailHungWait(kStepLimitMs, "the crash set-up on its thread");
        }
        return guarantee.get();
    }

    UINT modeBefore_ = ::GetErrorMode();
    LPTOP_LEVEL_EXCEPTION_FILTER filterBefore_ = ::SetUnhandledExceptionFilter(nullptr);
};

TEST_F(CrashExitTest, TurnsTheBoxesOffKeepsTheModesBitsReservesStackAndPutsTheFilterInPlace) {
    ::SetErrorMode(SEM_NOALIGNMENTFAULTEXCEPT);
    EXPECT_GE(SetUpOnAThread(), kPromisedStackBytes);
    EXPECT_EQ(::GetErrorMode(),
              static_cast<UINT>(SEM_NOALIGNMENTFAULTEXCEPT | SEM_FAILCRITICALERRORS |
                                SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX));
    EXPECT_EQ(::SetUnhandledExceptionFilter(nullptr), &details::ReportCrash);
}

// The filter the set-up finds in a child: one that handles every exception (as MinGW-w64's
// handles a GCC throw), one that declines every exception (as MinGW-w64's declines Visual
// C++'s code), or none. Each says on standard output that it was asked.
LONG WINAPI HandlingFilter(EXCEPTION_POINTERS*) {
    std::fputs("handled\n", stdout);
    std::fflush(stdout);
    return EXCEPTION_CONTINUE_EXECUTION;
}
LONG WINAPI DecliningFilter(EXCEPTION_POINTERS*) {
    std::fputs("declined\n", stdout);
    std::fflush(stdout);
    return EXCEPTION_CONTINUE_SEARCH;
}

// The set-up made twice over the filter named first (as a library that calls it again would),
// then the filter given the code named second (hex). Returns 0 only should the filter return.
CHILD_ROLE(CrashFilterGets) {
    const std::wstring& filter = arguments.at(0);
    ::SetUnhandledExceptionFilter(filter == L"handling"    ? &HandlingFilter
                                  : filter == L"declining" ? &DecliningFilter
                                                           : nullptr);
    EndRunOnCrash();
    EndRunOnCrash();
    EXCEPTION_RECORD record{};
    record.ExceptionCode = std::wcstoul(arguments.at(1).c_str(), nullptr, 16);
    EXCEPTION_POINTERS pointers{&record, nullptr};
    details::ReportCrash(&pointers);
    return 0;
}

// A runtime's code reaches the filter that was in place before the first set-up, never the
// set-up's own filter, however often the set-up ran. When that filter does not handle it (or
// there is none) the system would start its debugger, so the run ends as any other crash:
// the code and the line.
TEST(CrashExitProcess, ARuntimesCodeGoesToTheFilterBeforeAndEndsTheRunWhenNotHandled) {
    const struct {
        const wchar_t* filter;
        DWORD code;
        DWORD exitCode;
        bool line;
        const char* standardOutput;
    } cases[] = {
        // A C++ exception that no handler caught is its runtime's to end (terminate, with its
        // text): as the runtime's filter handles it, the filter neither writes its line nor
        // ends the process.
        {L"handling", 0x20474343, 0, false, "handled\n"},
        {L"handling", 0x22474343, 0, false, "handled\n"},
        {L"handling", 0x28474343, 0, false, "handled\n"},
        {L"handling", 0xE06D7363, 0, false, "handled\n"},
        {L"declining", 0xE06D7363, 0xE06D7363, true, "declined\n"},
        {L"declining", 0x20474343, 0x20474343, true, "declined\n"},
        {L"none", 0xE06D7363, 0xE06D7363, true, ""},
        {L"none", 0x2F474343, 0x2F474343, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.filter)) << " "
                                        << std::hex << c.code);
        wchar_t hex[16];
        std::swprintf(hex, std::size(hex), L"%08lX", c.code);
        ChildOptions options;
        // A filter that hands the code to itself runs the child's stack out.
        options.timeoutMs = kWorkLimitMs / 4;
        const ChildResult run = RunChildRole(L"CrashFilterGets", {c.filter, hex}, options);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, c.exitCode);
        char line[kCrashLineCapacity];
        const unsigned length = details::FormatCrashLine({c.code, c.code}, line);
        EXPECT_EQ(run.stdErr, c.line ? std::string(line, length) : std::string());
        EXPECT_EQ(WithoutCarriageReturns(run.stdOut), c.standardOutput);
    }
}

// The crashed thread waits for its line only until the line is out: with a standard error that
// takes it, the wait ends at once, however long its bound. (A writer that never said so would
// keep every crash waiting its whole bound, here far beyond the limit.)
TEST(CrashLineWriter, TheWaitEndsAsSoonAsTheLineIsWritten) {
    PrepareCrashLineWriter();
    SECURITY_ATTRIBUTES noInherit{sizeof noInherit, nullptr, FALSE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(::CreatePipe(&read, &write, &noInherit, 4096)) << ::GetLastError();
    const UniqueHandle readEnd(read);
    const UniqueHandle writeEnd(write);
    static constexpr char kLine[] = "Exception 0x00000001: the run ends with this code\r\n";
    constexpr unsigned kLength = sizeof kLine - 1;
    for (int crash = 0; crash < 3; ++crash) {
        auto written =
            StartOnThread([write] { WriteCrashLine(write, kLine, kLength, kWorkLimitMs); });
        if (!written.EndedWithin(kStepLimitMs)) {
            FailHungWait(kStepLimitMs, "the crash line's wait to end once the line was written");
        }
        written.get();
        char buffer[kCrashLineCapacity] = {};
        DWORD got = 0;
        ASSERT_TRUE(::ReadFile(read, buffer, kLength, &got, nullptr)) << ::GetLastError();
        EXPECT_EQ(std::string(buffer, got), kLine);
    }
}

TEST(CrashExit, OnlyTheCppRuntimesOwnCodesCountAsTheirs) {
    // GCC's whole family: every type in bits 24 to 27, as its runtime's filter takes them.
    for (const DWORD code : {0x20474343ul, 0x21474343ul, 0x22474343ul, 0x27474343ul, 0x28474343ul,
                             0x2F474343ul, 0xE06D7363ul}) {
        EXPECT_TRUE(details::IsCppRuntimeCode(code)) << std::hex << code;
    }
    for (const DWORD code :
         {0ul, 0xC0000005ul, 0xC00000FDul, 0xE0C0FFEEul, 0x20474344ul, 0xA0474343ul, 0x30474343ul,
          0x60474343ul, 0xE06D7364ul, 0x00474343ul}) {
        EXPECT_FALSE(details::IsCppRuntimeCode(code)) << std::hex << code;
    }
}

}  // namespace
