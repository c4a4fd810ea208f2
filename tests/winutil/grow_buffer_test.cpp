#include "winutil/grow_buffer.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A system call of one of the two kinds, handing out `text`.
struct FakeCall {
    std::wstring text;
    bool reportsNeededSize;  // else it cuts the text to fit and returns the capacity

    std::size_t operator()(wchar_t* buffer, DWORD capacity) {
        if (text.size() < capacity) {
            std::copy(text.begin(), text.end(), buffer);
            buffer[text.size()] = L'\0';
            return text.size();
        }
        if (reportsNeededSize) {
            return text.size() + 1;
        }
        std::copy_n(text.begin(), capacity - 1, buffer);
        buffer[capacity - 1] = L'\0';
        return capacity;
    }
};

TEST(ReadGrowingBuffer, ReturnsTheWholeTextOfEitherKindOfCallAtAnyLength) {
    const struct {
        const char* name;
        std::size_t length;
        bool reportsNeededSize;
    } cases[] = {
        {"short, cut to fit", 10, false},   {"259, cut to fit", 259, false},
        {"260, cut to fit", 260, false},    {"long, cut to fit", 20000, false},
        {"short, needed size", 10, true},   {"260, needed size", 260, true},
        {"long, needed size", 20000, true}, {"longest path, cut", 32767, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring text(c.length, L'x');
        text.back() = L'!';
        FakeCall call{text, c.reportsNeededSize};
        EXPECT_EQ(ReadGrowingBuffer(
                      [&call](wchar_t* buffer, DWORD capacity) { return call(buffer, capacity); }),
                  text);
    }
}

TEST(ReadGrowingBuffer, GivesAnEmptyTextForAFailedCallAndForOneThatNeverFits) {
    EXPECT_EQ(ReadGrowingBuffer([](wchar_t*, DWORD) { return std::size_t{0}; }), L"");
    int calls = 0;
    EXPECT_EQ(ReadGrowingBuffer([&calls](wchar_t*, DWORD capacity) {
                  ++calls;
                  return std::size_t{capacity};
              }),
              L"");
    EXPECT_LT(calls, 20) << "grew without end";
}

// A call of the kind that reports the size it needs, with the error channel: fails with
// ERROR_ACCESS_DENIED on its call number `failingCall` (0: never), and notes what it was given.
struct FakeCallWithError {
    std::wstring text;
    int failingCall = 0;
    int calls = 0;
    bool firstBufferNull = false;

    DWORD operator()(wchar_t* buffer, DWORD capacity, std::size_t& length) {
        if (++calls == 1) {
            firstBufferNull = buffer == nullptr;
        }
        if (calls == failingCall) {
            return ERROR_ACCESS_DENIED;
        }
        if (text.size() < capacity) {
            std::copy(text.begin(), text.end(), buffer);
            buffer[text.size()] = L'\0';
            length = text.size();
        } else {
            length = text.size() + 1;
        }
        return ERROR_SUCCESS;
    }
};

TEST(ReadGrowingBuffer, GivesTheCallsErrorWithAnEmptyTextOrNoErrorWithTheWholeText) {
    const struct Case {
        const char* name;
        std::size_t length;
        std::size_t firstCapacity = MAX_PATH;
        int failingCall = 0;
        DWORD result = ERROR_SUCCESS;
        int calls = 1;
    } cases[] = {
        {.name = "fits at once", .length = 10},
        {.name = "grown once", .length = 20000, .calls = 2},
        {.name = "size asked first", .length = 10, .firstCapacity = 0, .calls = 2},
        {.name = "long, size asked first", .length = 20000, .firstCapacity = 0, .calls = 2},
        {.name = "first call fails", .length = 10, .failingCall = 1, .result = ERROR_ACCESS_DENIED},
        {.name = "fails once grown",
         .length = 20000,
         .failingCall = 2,
         .result = ERROR_ACCESS_DENIED,
         .calls = 2},
        {.name = "size query fails",
         .length = 10,
         .firstCapacity = 0,
         .failingCall = 1,
         .result = ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring expected(c.length, L'x');
        expected.back() = L'!';
        FakeCallWithError call{expected, c.failingCall};
        std::wstring text = L"left over from before";
        EXPECT_EQ(ReadGrowingBuffer(
                      [&call](wchar_t* buffer, DWORD capacity, std::size_t& length) {
                          return call(buffer, capacity, length);
                      },
                      text, c.firstCapacity),
                  c.result);
        EXPECT_EQ(text, c.result == ERROR_SUCCESS ? expected : L"");
        EXPECT_EQ(call.calls, c.calls);
        EXPECT_EQ(call.firstBufferNull, c.firstCapacity == 0);
    }
}

// The loop gives up past 32,768 characters, the longest text the system takes: the last
// capacity it offers is the first beyond that, and no larger one follows.
TEST(ReadGrowingBuffer, ReportsATextThatNeverFitsAsAnInsufficientBuffer) {
    constexpr DWORD kLongestText = 32768;
    std::wstring text = L"left over from before";
    std::vector<DWORD> capacities;
    EXPECT_EQ(ReadGrowingBuffer(
                  [&capacities](wchar_t*, DWORD capacity, std::size_t& length) -> DWORD {
                      capacities.push_back(capacity);
                      length = capacity;
                      return ERROR_SUCCESS;
                  },
                  text),
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(text, L"");
    ASSERT_GE(capacities.size(), 2u);
    ASSERT_LT(capacities.size(), 20u) << "grew without end";
    EXPECT_GT(capacities.back(), kLongestText);
    EXPECT_LE(capacities[capacities.size() - 2], kLongestText) << "grew past the limit";
}

}  // namespace
