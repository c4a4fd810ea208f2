/*
 * Checks that the wrapper builds its object in place, gives access to it through each of its
 * accessors and skips its destructor, using a type that counts its destructions.
 */
#include "winutil/no_destructor.h"

#include <cstdint>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

int destroyed = 0;

// The alignment exceeds what ordinary storage guarantees, so the address check means something;
// deleted copying forces construction directly from the arguments.
struct alignas(64) Tracked {
    Tracked(std::wstring text, int number) : text(std::move(text)), number(number) {}
    ~Tracked() { ++destroyed; }
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

    std::wstring text;
    int number;
};

TEST(NoDestructor, BuildsTheObjectFromItsArgumentsAndNeverDestroysIt) {
    // Reset so that repeating the test in one process starts from zero.
    destroyed = 0;
    {
        NoDestructor<Tracked> kept(L"built in place", 7);
        EXPECT_EQ(kept->text, L"built in place");
        EXPECT_EQ((*kept).number, 7);
        EXPECT_EQ(kept.get(), &*kept);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(kept.get()) % alignof(Tracked), 0u);
        kept->number = 8;
        EXPECT_EQ(kept.get()->number, 8);
    }
    // Left alive on purpose: its storage is gone, but nothing ran its destructor.
    EXPECT_EQ(destroyed, 0);
}

}  // namespace
