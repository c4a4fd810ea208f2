#include "logging/logger.h"

#include "winutil/no_destructor.h"

namespace {

// Both live in storage that is never destroyed. After StopLogger's bounded wait ran out, the
// writer thread may still be busy while the process exits; at that point it takes LoggerLock
// and reads the Logger for its next entry. Had the C runtime destroyed them at exit, that
// thread would touch a deleted critical section and freed strings and crash the exit.
// The operating system reclaims the handles and memory when the process ends.
// Defined in this order, so the Logger (with its queue) is built before LoggerLock.
NoDestructor<Logger> theLogger;
NoDestructor<CriticalSection> loggerLock;

}  // namespace

Logger& TheLogger() noexcept {
    return *theLogger;
}

CriticalSection& LoggerLock() noexcept {
    return *loggerLock;
}
