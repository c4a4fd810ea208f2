#include "app/run_ending.h"

#include <process.h>

#include <cstdlib>

#include "winutil/unique_handle.h"

namespace {

// The claim in one word, so that it changes whole: the exit code in bits 0 to 31, the kind in
// 32 to 35, the holder's bound in milliseconds from bit 36.
volatile LONG64 claim = 0;
// The thread that made the ending Final: a crash on that very thread (in the exit's static
// destruction, say) can no longer be ended by it.
volatile DWORD finalThread = 0;

constexpr int kKindShift = 32;
constexpr int kBoundShift = 36;
constexpr LONG64 kKindMask = 0xF;
constexpr DWORD kLongestBoundMs = 0x0FFFFFFF;
// How often a wait looks again whether the ending it waits for was taken over.
constexpr DWORD kLookAgainMs = 5;

LONG64 Pack(EndingKind kind, DWORD exitCode, DWORD boundMs) noexcept {
    const DWORD bound = boundMs < kLongestBoundMs ? boundMs : kLongestBoundMs;
    return static_cast<LONG64>(exitCode) | (static_cast<LONG64>(kind) << kKindShift) |
           (static_cast<LONG64>(bound) << kBoundShift);
}

EndingKind KindOf(LONG64 packed) noexcept {
    return static_cast<EndingKind>((packed >> kKindShift) & kKindMask);
}

DWORD CodeOf(LONG64 packed) noexcept {
    return static_cast<DWORD>(packed & 0xFFFFFFFF);
}

DWORD BoundOf(LONG64 packed) noexcept {
    return static_cast<DWORD>(packed >> kBoundShift);
}

LONG64 Read() noexcept {
    return ::InterlockedCompareExchange64(&claim, 0, 0);
}

bool MayTakeOver(EndingKind kind, LONG64 held) noexcept {
    const EndingKind heldKind = KindOf(held);
    if (kind != EndingKind::Crash) {
        return heldKind == EndingKind::None;
    }
    // A crash is never reported as anything else, unless the process is already being ended
    // by another thread, which ends this one with it.
    return heldKind != EndingKind::Crash &&
           (heldKind != EndingKind::Final || finalThread == ::GetCurrentThreadId());
}

HANDLE boundArmed = nullptr;  // auto-reset; made once and never closed

DWORD WINAPI BoundTheEnding(void*) {
    if (::WaitForSingleObject(boundArmed, INFINITE) == WAIT_OBJECT_0) {
        AwaitEndingUnderWay();
    }
    return 0;
}

// A small stack: the thread only waits.
constexpr SIZE_T kBoundStackReserve = SIZE_T{64} * 1024;

}  // namespace

bool ClaimEnding(EndingKind kind, DWORD exitCode, DWORD boundMs) noexcept {
    const LONG64 mine = Pack(kind, exitCode, boundMs);
    for (;;) {
        const LONG64 held = Read();
        if (!MayTakeOver(kind, held)) {
            return false;
        }
        if (::InterlockedCompareExchange64(&claim, mine, held) == held) {
            return true;
        }
    }
}

bool CommitEnding(EndingKind kind) noexcept {
    finalThread = ::GetCurrentThreadId();
    for (;;) {
        const LONG64 held = Read();
        if (KindOf(held) != kind) {
            return false;
        }
        if (::InterlockedCompareExchange64(&claim, Pack(EndingKind::Final, CodeOf(held), 0),
                                           held) == held) {
            return true;
        }
    }
}

void ChangeCrashEnding(DWORD exitCode, DWORD boundMs) noexcept {
    ::InterlockedExchange64(&claim, Pack(EndingKind::Crash, exitCode, boundMs));
}

void AwaitEndingUnderWay() noexcept {
    LONG64 held = Read();
    for (;;) {
        // The holder's own end (its TerminateProcess, or the exit's) ends this thread with it.
        const ULONGLONG start = ::GetTickCount64();
        const ULONGLONG bound = ULONGLONG{BoundOf(held)} + details::kEndingMarginMs;
        bool changed = false;
        while (::GetTickCount64() - start < bound) {
            ::Sleep(kLookAgainMs);
            if (Read() != held) {
                changed = true;
                break;
            }
        }
        if (!changed) {
            break;
        }
        held = Read();  // taken over, or its code changed: wait for that one
    }
    const DWORD exitCode =
        KindOf(held) != EndingKind::None ? CodeOf(held) : static_cast<DWORD>(ERROR_FUNCTION_FAILED);
    ::TerminateProcess(::GetCurrentProcess(), exitCode);
    for (;;) {
        ::Sleep(INFINITE);  // the process is on its way out
    }
}

void PrepareEndingBound() noexcept {
    if (boundArmed != nullptr) {
        return;
    }
    UniqueHandle armed(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!armed) {
        return;
    }
    boundArmed = armed.get();
    // The thread runs for the rest of the process; its handle is not needed.
    const UniqueHandle thread(::CreateThread(nullptr, kBoundStackReserve, &BoundTheEnding, nullptr,
                                             STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread) {
        boundArmed = nullptr;
        return;
    }
    (void)armed.release();
}

void ArmEndingBound() noexcept {
    if (boundArmed != nullptr) {
        ::SetEvent(boundArmed);
    }
}

void EndRunWith(DWORD exitCode) noexcept {
    // The run's own ending is claimed as its stop begins; a way out before that claims it now.
    if (KindOf(Read()) != EndingKind::RunsOwn &&
        !ClaimEnding(EndingKind::RunsOwn, exitCode, details::kEndingMarginMs)) {
        AwaitEndingUnderWay();
    }
    // What returning from wmain does, in two steps, so that a crash during the first (a
    // library's thread still at work while the runtime shuts down) still ends the run as itself.
    ::_cexit();
    if (!CommitEnding(EndingKind::RunsOwn)) {
        AwaitEndingUnderWay();
    }
    ::ExitProcess(exitCode);
}

details::HeldEnding details::CurrentEnding() noexcept {
    const LONG64 held = Read();
    return {KindOf(held), CodeOf(held)};
}
