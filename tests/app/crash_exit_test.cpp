#include "app/crash_exit.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(CrashExit, TheLineNamesTheCodeInEightHexDigits) {
    const struct {
        DWORD code;
        const char* line;
    } cases[] = {
        {EXCEPTION_ACCESS_VIOLATION, "Exception 0xC0000005: the run ends with this code\r\n"},
        {0x1, "Exception 0x00000001: the run ends with this code\r\n"},
        {0xFFFFFFFF, "Exception 0xFFFFFFFF: the run ends with this code\r\n"},
    };
    for (const auto& c : cases) {
        char buffer[details::kCrashLineSize];
        const unsigned length = details::FormatCrashLine(c.code, buffer);
        EXPECT_EQ(std::string(buffer, length), c.line);
    }
}

// The process's error mode and last-chance filter, put back after the test.
class CrashExitTest : public testing::Test {
  protected:
    void TearDown() override {
        ::SetErrorMode(modeBefore_);
        ::SetUnhandledExceptionFilter(filterBefore_);
    }

    UINT modeBefore_ = ::GetErrorMode();
    LPTOP_LEVEL_EXCEPTION_FILTER filterBefore_ = ::SetUnhandledExceptionFilter(nullptr);
};

TEST_F(CrashExitTest, TurnsTheBoxesOffKeepsTheModesBitsAndPutsTheFilterInPlace) {
    ::SetErrorMode(SEM_NOALIGNMENTFAULTEXCEPT);
    EndRunOnCrash();
    EXPECT_EQ(::GetErrorMode(),
              static_cast<UINT>(SEM_NOALIGNMENTFAULTEXCEPT | SEM_FAILCRITICALERRORS |
                                SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX));
    EXPECT_EQ(::SetUnhandledExceptionFilter(nullptr), &details::ReportCrash);
}

}  // namespace
