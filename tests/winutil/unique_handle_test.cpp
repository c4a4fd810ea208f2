#include "winutil/unique_handle.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/common/temp_dir.h"

namespace {

// A resource kind whose close is recorded and, as some real close functions do, overwrites
// the thread's last error, so the owner's keeping of that value can be seen.
std::vector<int> closed;

constexpr DWORD kCloseError = 0xC105E;

struct RecordingTraits {
    using pointer = int;
    static pointer Invalid() noexcept { return -1; }
    static void Close(pointer value) noexcept {
        closed.push_back(value);
        ::SetLastError(kCloseError);
    }
};

using Owner = UniqueResource<RecordingTraits>;

class UniqueResourceTest : public testing::Test {
  protected:
    UniqueResourceTest() { closed.clear(); }
};

constexpr DWORD kCallersError = ERROR_SHARING_VIOLATION;

TEST_F(UniqueResourceTest, ClosingKeepsTheLastErrorOnEveryWay) {
    const struct {
        const char* name;
        void (*close)();
    } ways[] = {
        {"reset",
         [] {
             Owner owner(1);
             ::SetLastError(kCallersError);
             owner.reset();
             EXPECT_EQ(::GetLastError(), kCallersError);
             ::SetLastError(kCallersError);
         }},
        {"reset to another",
         [] {
             Owner owner(1);
             ::SetLastError(kCallersError);
             owner.reset(2);
             EXPECT_EQ(::GetLastError(), kCallersError);
             ::SetLastError(kCallersError);
         }},
        {"destruction",
         [] {
             const Owner owner(1);
             ::SetLastError(kCallersError);
         }},
        {"move assignment",
         [] {
             Owner owner(1);
             Owner other(2);
             ::SetLastError(kCallersError);
             owner = std::move(other);
             EXPECT_EQ(::GetLastError(), kCallersError);
             EXPECT_EQ(owner.get(), 2);
             ::SetLastError(kCallersError);
         }},
        {"put",
         [] {
             Owner owner(1);
             ::SetLastError(kCallersError);
             *owner.put() = 2;
             EXPECT_EQ(::GetLastError(), kCallersError);
             ::SetLastError(kCallersError);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        closed.clear();
        way.close();  // every owner of it has gone by the time it returns
        EXPECT_EQ(::GetLastError(), kCallersError);
        EXPECT_FALSE(closed.empty());
        EXPECT_EQ(closed.front(), 1);
    }
}

TEST_F(UniqueResourceTest, ClosesEachValueOnceAndNeverTheInvalidOne) {
    {
        Owner owner(1);
        owner.reset(2);
        EXPECT_EQ(closed, std::vector<int>{1});
        owner.reset();
        EXPECT_EQ(closed, (std::vector<int>{1, 2}));
        EXPECT_FALSE(owner);
        owner.reset();  // nothing held: nothing to close
    }
    EXPECT_EQ(closed, (std::vector<int>{1, 2}));
    {
        const Owner empty;
        EXPECT_FALSE(empty.valid());
        EXPECT_EQ(empty.get(), -1);
    }
    EXPECT_EQ(closed, (std::vector<int>{1, 2}));
}

TEST_F(UniqueResourceTest, PutClosesTheOldValueAndHandsOutTheEmptySlot) {
    Owner owner(1);
    int* slot = owner.put();
    EXPECT_EQ(closed, std::vector<int>{1});
    EXPECT_EQ(*slot, -1);
    *slot = 2;  // as a C API fills an out-parameter
    EXPECT_EQ(owner.get(), 2);
    owner.reset();
    EXPECT_EQ(closed, (std::vector<int>{1, 2}));
}

TEST_F(UniqueResourceTest, ReleaseGivesUpWithoutClosing) {
    {
        Owner owner(1);
        EXPECT_EQ(owner.release(), 1);
        EXPECT_FALSE(owner);
    }
    EXPECT_TRUE(closed.empty());
}

TEST_F(UniqueResourceTest, MovingHandsOverOwnershipOnce) {
    {
        Owner first(1);
        Owner second(std::move(first));
        EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): the moved-from state is tested
        EXPECT_EQ(second.get(), 1);
        Owner third(3);
        third = std::move(second);
        EXPECT_EQ(closed, std::vector<int>{3});
        EXPECT_EQ(third.get(), 1);
        auto& self = third;
        third = std::move(self);  // moving into itself keeps what it holds
        EXPECT_EQ(third.get(), 1);
        EXPECT_EQ(closed, std::vector<int>{3});
    }
    EXPECT_EQ(closed, (std::vector<int>{3, 1}));
}

// The aliases close with the right function: a closed event handle is no handle any more, and
// a closed file no longer holds its exclusive share.
TEST(UniqueHandleAliases, CloseWhatTheyOwn) {
    const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    {
        const UniqueHandle owner(event);
        DWORD flags = 0;
        EXPECT_TRUE(::GetHandleInformation(event, &flags));
    }
    DWORD flags = 0;
    EXPECT_FALSE(::GetHandleInformation(event, &flags));

    TempDir dir;
    const std::wstring path = dir / L"held.txt";
    {
        const UniqueFileHandle file(
            ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(file);
        EXPECT_EQ(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
    }
    const UniqueFileHandle reopened(
        ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(reopened);

    // Files and searches are invalid as INVALID_HANDLE_VALUE, the other kinds as null.
    EXPECT_FALSE(UniqueFileHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(UniqueFindHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(UniqueHandle(nullptr));
    EXPECT_FALSE(UniqueModule(nullptr));
    EXPECT_FALSE(UniqueEventSource(nullptr));
}

}  // namespace
