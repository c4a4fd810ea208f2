#include "app/crash_line_writer.h"

#include "winutil/unique_handle.h"

namespace {

// Made once and kept until the process ends, never closed: a crash may come at any time until
// then, static destruction included.
HANDLE lineReady = nullptr;    // auto-reset: a line waits in `pending`
HANDLE lineWritten = nullptr;  // manual reset: the write of the line in `pending` returned

// The line on its way, owned by whoever set `busy` from 0 to 1. It is kept here rather than on
// the crashed thread's stack, which its own thread may leave once the bound has passed.
struct PendingLine {
    HANDLE target;
    unsigned length;
    char text[kCrashLineCapacity];
};
PendingLine pending{};
volatile LONG busy = 0;

// A small stack: the thread only waits and writes.
constexpr SIZE_T kWriterStackReserve = SIZE_T{64} * 1024;

DWORD WINAPI WriteLinesWhenAsked(void*) {
    while (::WaitForSingleObject(lineReady, INFINITE) == WAIT_OBJECT_0) {
        DWORD written = 0;
        ::WriteFile(pending.target, pending.text, pending.length, &written, nullptr);
        ::SetEvent(lineWritten);
        ::InterlockedExchange(&busy, 0);
    }
    return 0;
}

void WriteOnThisThread(HANDLE target, const char* line, unsigned length) noexcept {
    DWORD written = 0;
    ::WriteFile(target, line, length, &written, nullptr);
}

}  // namespace

void PrepareCrashLineWriter() noexcept {
    if (lineReady != nullptr) {
        return;
    }
    UniqueHandle ready(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    UniqueHandle written(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready || !written) {
        return;
    }
    lineReady = ready.get();
    lineWritten = written.get();
    // The thread runs for the rest of the process; its handle is not needed.
    const UniqueHandle thread(::CreateThread(nullptr, kWriterStackReserve, &WriteLinesWhenAsked,
                                             nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread) {
        lineReady = nullptr;
        lineWritten = nullptr;
        return;
    }
    (void)ready.release();
    (void)written.release();
}

void WriteCrashLine(HANDLE target, const char* line, unsigned length, DWORD boundMs) noexcept {
    if (length > kCrashLineCapacity) {
        length = kCrashLineCapacity;
    }
    if (lineReady == nullptr) {
        WriteOnThisThread(target, line, length);
        return;
    }
    if (::InterlockedCompareExchange(&busy, 1, 0) != 0) {
        return;  // another thread's line is still blocked in its write
    }
    pending.target = target;
    pending.length = length;
    for (unsigned i = 0; i < length; ++i) {
        pending.text[i] = line[i];
    }
    ::ResetEvent(lineWritten);
    ::SetEvent(lineReady);
    ::WaitForSingleObject(lineWritten, boundMs);
}
