/*
 * Checks EntryTally against short reading sequences with known faults. The first test replays a
 * table of cases, each into a fresh tally, and compares every count and the verdicts drawn from
 * them. The second follows Next, the number after the highest one seen from a source.
 */
#include "tests/support/common/entry_tally.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Two sources, 7 and 9, of three entries each. A read entry is {source, number}; source 0
// stands for a line of another shape, and {0, 1} for the start of a further file.
struct TallyCase {
    const char* name;
    std::vector<std::pair<DWORD, size_t>> read;
    // The counts default to zero, so a case names only the faults it expects.
    size_t missing = 0;
    size_t doubled = 0;
    size_t outOfOrder = 0;
    size_t afterGap = 0;
    size_t foreign = 0;
};

TEST(EntryTally, CountsWhatArrivedOtherwiseThanSubmitted) {
    // A gap counts as afterGap only within one file: {7, 0}, {7, 2} gives one, but with a file
    // start between them none. Missing is counted over both sources, so {7, 1}, {7, 2} alone lacks
    // 0 of source 7 and all three of source 9, which makes 4. A late entry is not missing: {7, 1},
    // {7, 0} is one afterGap for the 1 and one outOfOrder for the 0.
    const TallyCase cases[] = {
        {.name = "Whole, interleaved", .read = {{7, 0}, {9, 0}, {9, 1}, {7, 1}, {7, 2}, {9, 2}}},
        {.name = "Whole, across files",
         .read = {{7, 0}, {9, 0}, {0, 1}, {7, 1}, {9, 1}, {0, 1}, {7, 2}, {9, 2}}},
        {.name = "The last ones missing", .read = {{7, 0}, {9, 0}, {7, 1}}, .missing = 3},
        {.name = "A gap inside a file",
         .read = {{7, 0}, {7, 2}, {9, 0}, {9, 1}, {9, 2}},
         .missing = 1,
         .afterGap = 1},
        {.name = "A gap between files",
         .read = {{7, 0}, {0, 1}, {7, 2}, {9, 1}, {9, 2}},
         .missing = 2},
        {.name = "The first ones missing", .read = {{7, 1}, {7, 2}}, .missing = 4, .afterGap = 1},
        {.name = "Twice",
         .read = {{7, 0}, {7, 1}, {7, 1}, {7, 2}, {9, 0}, {9, 1}, {9, 2}},
         .doubled = 1},
        {.name = "Out of order",
         .read = {{7, 1}, {7, 0}, {7, 2}, {9, 0}, {9, 1}, {9, 2}},
         .outOfOrder = 1,
         .afterGap = 1},
        {.name = "Out of order across files",
         .read = {{7, 0}, {7, 2}, {0, 1}, {7, 1}, {9, 0}, {9, 1}, {9, 2}},
         .outOfOrder = 1,
         .afterGap = 1},
        {.name = "Unknown source, number past the end, another shape",
         .read = {{7, 0}, {7, 1}, {7, 2}, {8, 0}, {9, 0}, {9, 1}, {9, 2}, {9, 3}, {0, 0}},
         .foreign = 3},
    };
    for (const TallyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EntryTally tally({7, 9}, 3);
        for (const auto& [source, number] : c.read) {
            if (source != 0) {
                tally.Add(source, number);
            } else if (number == 1) {
                tally.StartFile();
            } else {
                tally.AddForeign();
            }
        }
        EXPECT_EQ(tally.Missing(), c.missing);
        EXPECT_EQ(tally.Doubled(), c.doubled);
        EXPECT_EQ(tally.OutOfOrder(), c.outOfOrder);
        EXPECT_EQ(tally.AfterGap(), c.afterGap);
        EXPECT_EQ(tally.Foreign(), c.foreign);
        EXPECT_EQ(tally.Whole(),
                  c.missing + c.doubled + c.outOfOrder + c.afterGap + c.foreign == 0);
        // Missing entries alone do not break the order: "The last ones missing" is in order, yet
        // not whole.
        EXPECT_EQ(tally.InOrder(), c.doubled + c.outOfOrder + c.afterGap + c.foreign == 0);
        // The summary names a first fault exactly when the order is broken.
        EXPECT_EQ(tally.Summary().find("first: ") != std::string::npos, !tally.InOrder())
            << tally.Summary();
    }
}

TEST(EntryTally, FollowsEachSourcesHighestNumber) {
    EntryTally tally(NumberedSources(3), 5);
    EXPECT_EQ(tally.Next(1), 0u);
    tally.Add(1, 3);
    tally.Add(1, 1);
    // The late 1 does not pull the highest number back from 3, so the next one stays 4.
    EXPECT_EQ(tally.Next(1), 4u);
    EXPECT_EQ(tally.Next(0), 0u);
    EXPECT_EQ(tally.Next(5), 0u) << "a source that is not expected";
    tally.Add(2, 4);
    EXPECT_EQ(tally.Next(2), 5u);
    // Three sources of five entries make 15, of which three arrived.
    EXPECT_EQ(tally.Missing(), 12u);
}

}  // namespace
