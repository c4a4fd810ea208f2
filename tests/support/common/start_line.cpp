/*
 * Builds the gate on a manual-reset event, which releases every waiting thread, and the start line
 * on a countdown that opens such a gate.
 */
#include "tests/support/common/start_line.h"

#include <stdexcept>

Gate::Gate() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!event_) {
        throw std::runtime_error("CreateEventW failed");
    }
}

void Gate::Open() noexcept {
    ::SetEvent(event_.get());
}

bool Gate::WaitFor(DWORD timeoutMs) const noexcept {
    return ::WaitForSingleObject(event_.get(), timeoutMs) == WAIT_OBJECT_0;
}

bool StartLine::ArriveAndWait(DWORD timeoutMs) noexcept {
    // fetch_sub returns the value before the subtraction: of three threads, the one that sees 1 is
    // the last.
    if (waiting_.fetch_sub(1) == 1) {
        allArrived_.Open();
    }
    return allArrived_.WaitFor(timeoutMs);
}
