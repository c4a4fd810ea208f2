#include "winutil/grow_buffer.h"

#include <algorithm>
#include <string>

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

}  // namespace
