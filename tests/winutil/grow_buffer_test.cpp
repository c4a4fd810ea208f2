#include "winutil/grow_buffer.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// More calls than the loop makes for any text: from MAX_PATH it doubles past 32,768 characters
// in eight. A fake call past it fails the test and fails itself, which ends the loop, so that a
// loop that would never end fails the test instead of hanging it.
constexpr int kCallLimit = 30;

// Counts a fake's call; false, with the test failed, past kCallLimit.
bool CountCall(int& calls) {
    if (++calls <= kCallLimit) {
        return true;
    }
    ADD_FAILURE() << "called " << calls << " times: the loop offers no buffer that fits";
    return false;
}

// What a fake call gives for a buffer too small for its text and the terminator.
enum class TooSmall {
    CutsToFit,               // the text cut to fit, and the capacity
    ReportsNeed,             // the characters it needs, the terminator included
    ReportsNeedWithoutNull,  // the text's length alone: a next buffer must hold one more
};

// The size a call of `kind` reports for `text`, which does not fit.
std::size_t ReportedNeed(const std::wstring& text, TooSmall kind) {
    return kind == TooSmall::ReportsNeed ? text.size() + 1 : text.size();
}

// The text, `length` characters ending in '!', so that a text cut by one shows.
std::wstring MarkedText(std::size_t length) {
    std::wstring text(length, L'x');
    if (!text.empty()) {
        text.back() = L'!';
    }
    return text;
}

// A system call of one of the three kinds, handing out `text`.
struct FakeCall {
    std::wstring text;
    TooSmall kind;
    int calls = 0;

    std::size_t operator()(wchar_t* buffer, DWORD capacity) {
        if (!CountCall(calls)) {
            return 0;
        }
        if (text.size() < capacity) {
            std::copy(text.begin(), text.end(), buffer);
            buffer[text.size()] = L'\0';
            return text.size();
        }
        if (kind != TooSmall::CutsToFit) {
            return ReportedNeed(text, kind);
        }
        std::copy_n(text.begin(), capacity - 1, buffer);
        buffer[capacity - 1] = L'\0';
        return capacity;
    }
};

TEST(ReadGrowingBuffer, ReturnsTheWholeTextOfEveryKindOfCallAtAnyLength) {
    const struct {
        const char* name;
        std::size_t length;
        TooSmall kind;
    } cases[] = {
        {"short, cut to fit", 10, TooSmall::CutsToFit},
        {"259, cut to fit", 259, TooSmall::CutsToFit},
        {"260, cut to fit", 260, TooSmall::CutsToFit},
        {"long, cut to fit", 20000, TooSmall::CutsToFit},
        {"longest path, cut", 32767, TooSmall::CutsToFit},
        {"short, needed size", 10, TooSmall::ReportsNeed},
        {"260, needed size", 260, TooSmall::ReportsNeed},
        {"long, needed size", 20000, TooSmall::ReportsNeed},
        {"260, length without the terminator", 260, TooSmall::ReportsNeedWithoutNull},
        {"long, length without the terminator", 20000, TooSmall::ReportsNeedWithoutNull},
        {"longest path, length without the terminator", 32767, TooSmall::ReportsNeedWithoutNull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring text = MarkedText(c.length);
        FakeCall call{text, c.kind};
        EXPECT_EQ(ReadGrowingBuffer(
                      [&call](wchar_t* buffer, DWORD capacity) { return call(buffer, capacity); }),
                  text);
    }
}

TEST(ReadGrowingBuffer, GivesAnEmptyTextForAFailedCallAndForOneThatNeverFits) {
    EXPECT_EQ(ReadGrowingBuffer([](wchar_t*, DWORD) { return std::size_t{0}; }), L"");
    int calls = 0;
    EXPECT_EQ(ReadGrowingBuffer([&calls](wchar_t*, DWORD capacity) {
                  return CountCall(calls) ? std::size_t{capacity} : 0;
              }),
              L"");
}

// A call of a kind that reports the size it needs, with the error channel: fails with
// ERROR_ACCESS_DENIED on its call number `failingCall` (0: never), and notes what it was given.
struct FakeCallWithError {
    std::wstring text;
    int failingCall = 0;
    TooSmall kind = TooSmall::ReportsNeed;
    int calls = 0;
    bool firstBufferNull = false;

    DWORD operator()(wchar_t* buffer, DWORD capacity, std::size_t& length) {
        if (!CountCall(calls)) {
            return ERROR_FUNCTION_FAILED;
        }
        if (calls == 1) {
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
            length = ReportedNeed(text, kind);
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
        const std::wstring expected = MarkedText(c.length);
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

// A call that leaves the terminator out of the size it reports gets one more at once; offered
// only the size it reported, it would report the same again, and a call that reports 0 for
// an empty text would then be offered 0 for ever.
TEST(ReadGrowingBuffer, OffersOneMoreThanANeedReportedWithoutTheTerminator) {
    const struct Case {
        const char* name;
        std::size_t length;
        std::size_t firstCapacity;
    } cases[] = {
        {.name = "grown once", .length = 20000, .firstCapacity = MAX_PATH},
        {.name = "size asked first", .length = 10, .firstCapacity = 0},
        {.name = "empty, size asked first", .length = 0, .firstCapacity = 0},
        {.name = "longest path, size asked first", .length = 32767, .firstCapacity = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring expected = MarkedText(c.length);
        FakeCallWithError call{.text = expected, .kind = TooSmall::ReportsNeedWithoutNull};
        std::wstring text = L"left over from before";
        EXPECT_EQ(ReadGrowingBuffer(
                      [&call](wchar_t* buffer, DWORD capacity, std::size_t& length) {
                          return call(buffer, capacity, length);
                      },
                      text, c.firstCapacity),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(text, expected);
        EXPECT_EQ(call.calls, 2);
    }
}

// The loop gives up past 32,768 characters, the longest text the system takes: the last
// capacity it offers is the first beyond that, and no larger one follows.
TEST(ReadGrowingBuffer, ReportsATextThatNeverFitsAsAnInsufficientBuffer) {
    constexpr DWORD kLongestText = 32768;
    std::wstring text = L"left over from before";
    std::vector<DWORD> capacities;
    int calls = 0;
    EXPECT_EQ(ReadGrowingBuffer(
                  [&capacities, &calls](wchar_t*, DWORD capacity, std::size_t& length) -> DWORD {
                      if (!CountCall(calls)) {
                          return ERROR_FUNCTION_FAILED;
                      }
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
