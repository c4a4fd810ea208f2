#include "tests/support/gtest/logger_stops.h"

#include <process.h>

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "logging/logger_control.h"
#include "tests/support/common/function_in_place.h"
#include "tests/support/common/start_line.h"
#include "tests/support/common/wait_limits.h"
#include "tests/support/common/writer_thread.h"
#include "tests/support/gtest/joined_threads.h"
#include "tests/support/gtest/logger_in_folder.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

namespace {

// Past the stop's own wait by a margin: a stop that did not wait for the writer has returned
// by then.
constexpr DWORD kPastTheStopsWaitMs = kWriterStopWaitMs + 5000;

// The writer thread held past the end of its work until the test opens the gate: a writer that
// outlives the stop's bounded wait, with nothing of the logger's in its hands.
Gate* heldEnd = nullptr;

struct WriterStart {
    unsigned(__stdcall* start)(void*);
    void* argument;
};

// The writer ends through _endthreadex, past the frames of its start: the hold is the end of
// the thread itself, where its thread-local objects go.
struct HoldAtThreadEnd {
    bool armed = false;

    HoldAtThreadEnd() = default;
    HoldAtThreadEnd(const HoldAtThreadEnd&) = delete;
    HoldAtThreadEnd& operator=(const HoldAtThreadEnd&) = delete;
    ~HoldAtThreadEnd() {
        if (armed && heldEnd != nullptr) {
            (void)heldEnd->WaitFor(kWorkLimitMs);
        }
    }
};
thread_local HoldAtThreadEnd holdAtThreadEnd;

unsigned __stdcall RunThenHold(void* argument) {
    const WriterStart writer = *static_cast<WriterStart*>(argument);
    delete static_cast<WriterStart*>(argument);
    holdAtThreadEnd.armed = true;
    return writer.start(writer.argument);
}

std::uintptr_t __cdecl StartHeldWriter(void* security, unsigned stackSize,
                                       unsigned(__stdcall* start)(void*), void* argument,
                                       unsigned flags, unsigned* threadId) {
    auto writer = std::make_unique<WriterStart>(WriterStart{start, argument});
    const std::uintptr_t thread =
        ::_beginthreadex(security, stackSize, &RunThenHold, writer.get(), flags, threadId);
    if (thread != 0) {
        (void)writer.release();  // the thread owns it now
    }
    return thread;
}

// A started logger whose writer thread is held at its end, and the writer's handle.
class HeldWriter {
  public:
    HeldWriter() { heldEnd = &release_; }
    HeldWriter(const HeldWriter&) = delete;
    HeldWriter& operator=(const HeldWriter&) = delete;
    // The writer is let go and waited for, so that it is gone before the next test starts one.
    ~HeldWriter() {
        release_.Open();
        if (writer_ && ::WaitForSingleObject(writer_.get(), kWorkLimitMs) != WAIT_OBJECT_0) {
            FailHungWait(kWorkLimitMs, "the held writer to end");
        }
    }

    void Release() noexcept { release_.Open(); }
    const UniqueHandle& Writer() const noexcept { return writer_; }

  private:
    Gate release_;
    FunctionInPlace<details::BeginThreadFunction> held_{&details::SetBeginThreadFunction,
                                                        &StartHeldWriter};
    TestLoggerInFolder logger_;
    UniqueHandle writer_ = DuplicateWriterThread();
};

// Every test that shows the stop keeping its bound rests on this answer: a writer still at
// work taken for ended would make a stop that gave up on it look like one that saw it end.
TEST(StopWithinItsBound, SaysWhetherTheWriterEndedWithinTheStopsWait) {
    {
        const TestLoggerInFolder logger;
        EXPECT_TRUE(StopWithinItsBound()) << "a writer with nothing to do was not seen to end";
    }
    const HeldWriter held;
    ASSERT_TRUE(held.Writer());
    EXPECT_FALSE(StopWithinItsBound()) << "a writer still held in its report was taken for ended";
    EXPECT_EQ(::WaitForSingleObject(held.Writer().get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

// A check after StopAndAwaitTheWriter counts everything queued before it; one that returned
// while the writer was still at work would let such a check read half of it.
TEST(StopAndAwaitTheWriter, ReturnsOnlyOnceAWriterThatOutlivedTheStopHasEnded) {
    HeldWriter held;
    ASSERT_TRUE(held.Writer());
    auto stop = StartOnThread([] { return StopAndAwaitTheWriter(kWorkLimitMs); });
    EXPECT_FALSE(stop.EndedWithin(kPastTheStopsWaitMs))
        << "returned within " << kPastTheStopsWaitMs << " ms while the writer was still held";
    held.Release();
    ASSERT_TRUE(stop.EndedWithin(kStepLimitMs)) << "did not return once the writer was let go";
    EXPECT_FALSE(stop.get()) << "said that StopLogger saw the held writer end";
    EXPECT_EQ(::WaitForSingleObject(held.Writer().get(), 0), WAIT_OBJECT_0);
}

}  // namespace
