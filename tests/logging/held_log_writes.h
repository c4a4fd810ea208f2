// A log file that does not answer: every write of the writer's file step waits, as it would on
// a log whose oplock another process keeps and never lets go, or on a share that stopped
// answering. For the tests of the stop's bound, in this folder's binary and in the tool's.
#pragma once

#include <atomic>

#include "logging/log_file.h"
#include "tests/support/common/wait_limits.h"
#include "winutil/no_destructor.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

namespace held_log_writes {

struct State {
    UniqueHandle entered{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle letGo{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> holding{false};
};

// Never destroyed: a writer may still wake up in it while the process exits.
inline State& TheState() noexcept {
    static NoDestructor<State> state;
    return *state;
}

// Longer than any test waits for anything: for the test, the write never returns.
inline BOOL WINAPI HeldWrite(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written,
                             LPOVERLAPPED overlapped) {
    State& state = TheState();
    if (state.holding) {
        ::SetEvent(state.entered.get());
        ::WaitForSingleObject(state.letGo.get(), kLongRunLimitMs);
    }
    return ::WriteFile(file, data, bytes, written, overlapped);
}

}  // namespace held_log_writes

// Holds every write into the log from its construction until LetGo or its end.
class HeldLogWrites {
  public:
    HeldLogWrites() noexcept {
        held_log_writes::State& state = held_log_writes::TheState();
        ::ResetEvent(state.entered.get());
        ::ResetEvent(state.letGo.get());
        state.holding = true;
        details::SetLogWriteFunction(&held_log_writes::HeldWrite);
    }
    ~HeldLogWrites() {
        LetGo();
        details::SetLogWriteFunction(nullptr);
    }
    HeldLogWrites(const HeldLogWrites&) = delete;
    HeldLogWrites& operator=(const HeldLogWrites&) = delete;

    // True once a write has come and is held, within `limitMs`.
    [[nodiscard]] bool WriteHeldWithin(DWORD limitMs) const noexcept {
        return ::WaitForSingleObject(held_log_writes::TheState().entered.get(), limitMs) ==
               WAIT_OBJECT_0;
    }

    // The held writes go on, and later ones are not held.
    void LetGo() noexcept {
        held_log_writes::State& state = held_log_writes::TheState();
        state.holding = false;
        ::SetEvent(state.letGo.get());
    }
};
