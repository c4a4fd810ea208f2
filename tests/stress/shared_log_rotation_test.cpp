// Many processes that share one log and find it full at the same moment: exactly one of them
// moves the full file aside, and none moves aside the fresh log another has just started.
//
// Wine appends without atomicity across processes, so the burst's own lines are not counted;
// what is checked is the copies.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logging/log_file.h"
#include "tests/stress/running_children.h"
#include "tests/support/common/file_io.h"
#include "tests/support/common/log_reader.h"
#include "tests/support/common/rotated_copies.h"
#include "tests/support/common/temp_dir.h"
#include "tests/support/gtest/child_role.h"
#include "tests/support/gtest/joined_threads.h"
#include "winutil/path_helpers.h"
#include "winutil/unique_handle.h"

namespace {

constexpr int kProcesses = 32;
constexpr int kRounds = 20;
constexpr int kOlderCopies = 4;
// Small, so that each round writes little; the race does not depend on the size.
constexpr std::uint32_t kMaximum = 64 * 1024;

// The names of one burst's start objects, unique to this test process.
std::wstring StartObjectName(const std::wstring& what) {
    return L"Local\\energyconv-test-rotation-burst-" + std::to_wstring(::GetCurrentProcessId()) +
           L"-" + what;
}

std::wstring RoundLogPath(const std::wstring& folder, int round) {
    return folder + L"\\round-" + std::to_wstring(round) + L"\\tool.exe.log";
}

// Arguments: the start objects' name prefix and the folder of the rounds. For each round:
// says it is ready, waits for that round's start, and appends one line as the writer does to
// the round's log, which it finds full. One process takes part in every round, so that a
// round costs no process starts.
CHILD_ROLE(RotationBurst) {
    if (arguments.size() != 2) {
        ADD_FAILURE() << "arguments: the name prefix and the folder";
        return 1;
    }
    const std::wstring& prefix = arguments[0];
    const std::wstring& folder = arguments[1];
    const UniqueHandle ready(
        ::OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, (prefix + L"ready").c_str()));
    if (!ready) {
        ADD_FAILURE() << "the ready count cannot be opened: " << ::GetLastError();
        return 1;
    }
    for (int round = 0; round < kRounds; ++round) {
        const UniqueHandle go(
            ::OpenEventW(SYNCHRONIZE, FALSE, (prefix + L"go-" + std::to_wstring(round)).c_str()));
        if (!go) {
            ADD_FAILURE() << "the start of round " << round << " cannot be opened";
            return 1;
        }
        ::ReleaseSemaphore(ready.get(), 1, nullptr);
        if (::WaitForSingleObject(go.get(), kWorkLimitMs) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "round " << round << " was never started";
            return 1;
        }
        AppendLogLine(L"a line of the burst\r\n", RoundLogPath(folder, round), kMaximum);
    }
    return 0;
}

// A round's log before the burst: just over the maximum, with kOlderCopies older copies
// beside it.
struct Round {
    std::string full;
    std::vector<std::wstring> olderCopies;
};

Round PrepareRound(const std::wstring& logPath) {
    const std::wstring folder = GetDirectoryFromPath(logPath);
    EXPECT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << ::GetLastError();
    Round round{.full = "\xFF\xFE", .olderCopies = {}};
    for (size_t i = 0; round.full.size() <= kMaximum + 1; ++i) {
        round.full += static_cast<char>('a' + i % 26);
    }
    EXPECT_TRUE(WriteFileBytes(logPath, round.full));
    for (int i = 0; i < kOlderCopies; ++i) {
        round.olderCopies.push_back(WriteOlderCopy(logPath, i + 1));
        EXPECT_FALSE(round.olderCopies.back().empty()) << ::GetLastError();
    }
    return round;
}

// Exactly one copy was made, of the full log with its bytes unchanged, and it is among the
// three newest that the pruning kept.
void CheckRound(const std::wstring& logPath, const Round& round) {
    const std::vector<std::wstring> copies = RotatedCopies(logPath);
    std::vector<std::wstring> made;
    for (const std::wstring& name : copies) {
        if (std::find(round.olderCopies.begin(), round.olderCopies.end(), name) ==
            round.olderCopies.end()) {
            made.push_back(name);
        }
    }
    ASSERT_EQ(made.size(), 1u) << "copies made: " << testing::PrintToString(made);
    const std::string copy = ReadFileBytes(GetDirectoryFromPath(logPath) + L"\\" + made[0]);
    EXPECT_GT(copy.size(), kMaximum);
    EXPECT_TRUE(copy.starts_with(round.full)) << "the full log's bytes, unchanged";
    // The full copy and the two youngest older ones.
    EXPECT_EQ(copies.size(), 3u) << testing::PrintToString(copies);
}

TEST(SharedLogRotation, ABurstOfRunsMovesOnlyTheFullLogAsideAndKeepsIt) {
    const TempDir dir;
    std::vector<Round> rounds;
    std::vector<UniqueHandle> starts;
    for (int round = 0; round < kRounds; ++round) {
        rounds.push_back(PrepareRound(RoundLogPath(dir.Path(), round)));
        starts.emplace_back(::CreateEventW(
            nullptr, TRUE, FALSE, StartObjectName(L"go-" + std::to_wstring(round)).c_str()));
        ASSERT_TRUE(starts.back()) << ::GetLastError();
    }
    ASSERT_FALSE(HasFailure());
    const UniqueHandle ready(
        ::CreateSemaphoreW(nullptr, 0, kProcesses, StartObjectName(L"ready").c_str()));
    ASSERT_TRUE(ready) << ::GetLastError();

    RunningChildren burst;
    for (int p = 0; p < kProcesses; ++p) {
        burst.Start(L"RotationBurst", {StartObjectName(L""), dir.Path()});
    }
    // Each round starts once every process has finished the one before and waits for it. A
    // process that has ended before the last round fails the test at once; the others are
    // then let through the rounds left, so that they end.
    bool allReady = true;
    for (int round = 0; round < kRounds && allReady; ++round) {
        for (int p = 0; p < kProcesses && allReady; ++p) {
            allReady = burst.WaitForSignal(
                ready.get(), kWorkLimitMs,
                "the processes of the burst to be ready for round " + std::to_string(round));
        }
        if (!allReady) {
            for (const UniqueHandle& start : starts) {
                ::SetEvent(start.get());
            }
        } else {
            ::SetEvent(starts[round].get());
        }
    }
    burst.JoinWithin(kBurstLimitMs, "the processes of the burst to end");
    if (HasFailure()) {
        return;  // what failed is named above; the logs of a broken burst say nothing more
    }

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        CheckRound(RoundLogPath(dir.Path(), round), rounds[round]);
    }
}

}  // namespace
