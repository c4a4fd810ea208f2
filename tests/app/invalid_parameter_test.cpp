#include "app/invalid_parameter.h"

#include <cstdlib>
#include <cwchar>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/common/queue_capture.h"

namespace {

struct ReportCase {
    const wchar_t* expression;
    const wchar_t* function;
    const wchar_t* file;
    unsigned int line;
    std::wstring message;
};

// MinGW's msvcrt never calls the handler, so it is called here the way a runtime would.
TEST(InvalidParameterHandler, LogsOneErrorEntryAndReturns) {
    const ReportCase cases[] = {
        {.expression = L"(buffer != NULL)",
         .function = L"wcscpy_s",
         .file = L"minkernel\\crts\\wcscpy_s.c",
         .line = 4294967295u,
         .message = L"Invalid parameter detected in function wcscpy_s, file "
                    L"minkernel\\crts\\wcscpy_s.c, line: 4294967295. Expression: (buffer != NULL)"},
        // Release runtimes pass no texts and line 0.
        {.expression = nullptr,
         .function = nullptr,
         .file = nullptr,
         .line = 0,
         .message = L"Invalid parameter detected in function (unknown), file (unknown), line: 0. "
                    L"Expression: (unknown)"},
        // Percent signs in the texts are data, not directives.
        {.expression = L"%s%d",
         .function = L"f%1",
         .file = L"",
         .line = 7,
         .message = L"Invalid parameter detected in function f%1, file , line: 7. Expression: "
                    L"%s%d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.message));
        AcceptingLogger logger;
        InvalidParameterHandler(c.expression, c.function, c.file, c.line, 0);
        const auto entries = logger.Take();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0]->Level, LogLevel::Error);
        EXPECT_EQ(entries[0]->Context, L"InvalidParameterHandler");
        EXPECT_EQ(entries[0]->Message, c.message);
    }
}

// The Universal CRT of Visual C++ builds calls the installed handler for a bad argument and
// then lets the function fail; MinGW's msvcrt never calls it.
TEST(InvalidParameterHandler, IsCalledByTheRuntimeForABadArgument) {
#if !defined(_MSC_VER)
    GTEST_SKIP() << "the C runtime of this build never calls an invalid-parameter handler";
#else
    AcceptingLogger logger;
    const _invalid_parameter_handler previous =
        _set_invalid_parameter_handler(InvalidParameterHandler);
    wchar_t buffer[2] = {};
    const errno_t result = wcscpy_s(buffer, 2, nullptr);
    _set_invalid_parameter_handler(previous);
    EXPECT_EQ(result, EINVAL);
    const auto entries = logger.Take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->Context, L"InvalidParameterHandler");
    EXPECT_TRUE(entries[0]->Message.starts_with(L"Invalid parameter detected in function "))
        << testing::PrintToString(entries[0]->Message);
#endif
}

}  // namespace
