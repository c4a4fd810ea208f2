// Many processes that share one log and find it full at the same moment: exactly one of them
// moves the full file aside, and none moves aside the fresh log another has just started.
//
// Wine appends without atomicity across processes, so the burst's own lines are not counted;
// what is checked is the copies.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logging/log_file.h"
#include "tests/support/child_role.h"
#include "tests/support/log_reader.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "tests/support/test_threads.h"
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

// Argument: "<name prefix>|<folder>". For each round: says it is ready, waits for that
// round's start, and appends one line as the writer does to the round's log, which it finds
// full. One process takes part in every round, so that a round costs no process starts.
CHILD_ROLE(RotationBurst) {
    const size_t bar = argument.find(L'|');
    if (bar == std::wstring::npos) {
        ADD_FAILURE() << "malformed argument";
        return 1;
    }
    const std::wstring prefix = argument.substr(0, bar);
    const std::wstring folder = argument.substr(bar + 1);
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

std::wstring OlderCopyName(int i) {
    return L"tool.exe.2020-01-01 00-00-0" + std::to_wstring(i) + L"-000.log";
}

// A log just over the maximum, with kOlderCopies older copies beside it.
std::string PrepareRound(const std::wstring& logPath) {
    const std::wstring folder = logPath.substr(0, logPath.rfind(L'\\'));
    EXPECT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << ::GetLastError();
    std::string full = "\xFF\xFE";
    for (size_t i = 0; full.size() <= kMaximum + 1; ++i) {
        full += static_cast<char>('a' + i % 26);
    }
    EXPECT_TRUE(WriteFileBytes(logPath, full));
    for (int i = 0; i < kOlderCopies; ++i) {
        EXPECT_TRUE(WriteAgedFile(folder + L"\\" + OlderCopyName(i), "an older copy", i + 1))
            << ::GetLastError();
    }
    return full;
}

// Exactly one copy was made, of the full log with its bytes unchanged, and it is among the
// three newest that the pruning kept.
void CheckRound(const std::wstring& logPath, const std::string& full) {
    const std::wstring folder = logPath.substr(0, logPath.rfind(L'\\'));
    const std::vector<std::wstring> copies = RotatedCopies(logPath);
    std::vector<std::wstring> made;
    for (const std::wstring& name : copies) {
        if (!name.starts_with(L"tool.exe.2020-01-01 ")) {
            made.push_back(name);
        }
    }
    ASSERT_EQ(made.size(), 1u) << "copies made: " << testing::PrintToString(made);
    const std::string copy = ReadFileBytes(folder + L"\\" + made[0]);
    EXPECT_GT(copy.size(), kMaximum);
    EXPECT_TRUE(copy.starts_with(full)) << "the full log's bytes, unchanged";
    // The full copy and the two youngest older ones.
    EXPECT_EQ(copies.size(), 3u) << testing::PrintToString(copies);
}

TEST(SharedLogRotation, ABurstOfRunsMovesOnlyTheFullLogAsideAndKeepsIt) {
    const TempDir dir;
    std::vector<std::string> fullLogs;
    std::vector<UniqueHandle> starts;
    for (int round = 0; round < kRounds; ++round) {
        fullLogs.push_back(PrepareRound(RoundLogPath(dir.Path(), round)));
        starts.emplace_back(::CreateEventW(
            nullptr, TRUE, FALSE, StartObjectName(L"go-" + std::to_wstring(round)).c_str()));
        ASSERT_TRUE(starts.back()) << ::GetLastError();
    }
    ASSERT_FALSE(HasFailure());
    const UniqueHandle ready(
        ::CreateSemaphoreW(nullptr, 0, kProcesses, StartObjectName(L"ready").c_str()));
    ASSERT_TRUE(ready) << ::GetLastError();

    std::vector<ChildResult> results(kProcesses);
    TestThreads starters;
    for (int p = 0; p < kProcesses; ++p) {
        starters.Start([&, p] {
            results[p] = RunChildRole(L"RotationBurst", StartObjectName(L"") + L"|" + dir.Path());
        });
    }
    // Each round starts once every process has finished the one before and waits for it.
    for (int round = 0; round < kRounds; ++round) {
        for (int p = 0; p < kProcesses; ++p) {
            if (::WaitForSingleObject(ready.get(), kWorkLimitMs) != WAIT_OBJECT_0) {
                FailHungWait(kWorkLimitMs, "the processes of the burst to be ready for round " +
                                               std::to_string(round));
            }
        }
        ::SetEvent(starts[round].get());
    }
    starters.JoinWithin(kBurstLimitMs, "the processes of the burst to end");
    for (const ChildResult& result : results) {
        ASSERT_FALSE(result.timedOut);
        ASSERT_EQ(result.exitCode, 0u) << result.stdOut << result.stdErr;
    }

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        CheckRound(RoundLogPath(dir.Path(), round), fullLogs[round]);
    }
}

}  // namespace
