#include "app/crash_exit.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/common/wait_limits.h"
#include "tests/support/gtest/joined_threads.h"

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
        char buffer[details::kCrashLineSize];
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
            EXPECT_LT(before, details::kCrashStackReserve) << "a fresh thread has it already";
            EndRunOnCrash();
            ULONG after = 0;
            EXPECT_TRUE(::SetThreadStackGuarantee(&after)) << ::GetLastError();
            return after;
        });
        if (!ReadyWithin(guarantee, kStepLimitMs)) {
            FailHungWait(kStepLimitMs, "the crash set-up on its thread");
        }
        return guarantee.get();
    }

    UINT modeBefore_ = ::GetErrorMode();
    LPTOP_LEVEL_EXCEPTION_FILTER filterBefore_ = ::SetUnhandledExceptionFilter(nullptr);
};

TEST_F(CrashExitTest, TurnsTheBoxesOffKeepsTheModesBitsReservesStackAndPutsTheFilterInPlace) {
    ::SetErrorMode(SEM_NOALIGNMENTFAULTEXCEPT);
    EXPECT_GE(SetUpOnAThread(), details::kCrashStackReserve);
    EXPECT_EQ(::GetErrorMode(),
              static_cast<UINT>(SEM_NOALIGNMENTFAULTEXCEPT | SEM_FAILCRITICALERRORS |
                                SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX));
    EXPECT_EQ(::SetUnhandledExceptionFilter(nullptr), &details::ReportCrash);
}

// Stands for the C++ runtime's own filter, which the set-up replaces.
EXCEPTION_POINTERS* seenByRuntimeFilter = nullptr;
LONG WINAPI RuntimeFilter(EXCEPTION_POINTERS* exception) {
    seenByRuntimeFilter = exception;
    return EXCEPTION_CONTINUE_EXECUTION;
}

// A C++ exception that no handler caught is its runtime's to end (terminate, with its text):
// the filter hands it on and neither writes its line nor ends the process.
TEST_F(CrashExitTest, HandsTheCppRuntimesCodesToTheFilterItReplaced) {
    const struct {
        const char* name;
        DWORD code;
    } cases[] = {
        {"GccThrow", 0x20474343},
        {"GccForcedUnwind", 0x22474343},
        {"VisualCpp", 0xE06D7363},
    };
    EXCEPTION_RECORD record{};
    EXCEPTION_POINTERS pointers{&record, nullptr};
    for (const bool withRuntimeFilter : {true, false}) {
        ::SetUnhandledExceptionFilter(withRuntimeFilter ? &RuntimeFilter : nullptr);
        SetUpOnAThread();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withRuntimeFilter ? "" : " without a filter"));
            record.ExceptionCode = c.code;
            seenByRuntimeFilter = nullptr;
            // Without a filter to hand it to, the system goes on as it would without ours.
            EXPECT_EQ(details::ReportCrash(&pointers),
                      withRuntimeFilter ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH);
            EXPECT_EQ(seenByRuntimeFilter, withRuntimeFilter ? &pointers : nullptr);
        }
        ::SetUnhandledExceptionFilter(filterBefore_);
    }
}

TEST(CrashExit, OnlyTheCppRuntimesOwnCodesCountAsTheirs) {
    for (const DWORD code : {0x20474343ul, 0x21474343ul, 0x22474343ul, 0xE06D7363ul}) {
        EXPECT_TRUE(details::IsCppRuntimeCode(code)) << std::hex << code;
    }
    for (const DWORD code : {0ul, 0xC0000005ul, 0xC00000FDul, 0xE0C0FFEEul, 0x20474344ul,
                             0xA0474343ul, 0xE06D7364ul, 0x00474343ul}) {
        EXPECT_FALSE(details::IsCppRuntimeCode(code)) << std::hex << code;
    }
}

}  // namespace
