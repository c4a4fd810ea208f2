/*
 * Frees the SID along with its entry; a null one is fine.
 */
#include "logging/log_entry.h"

#include <cstdlib>

LogEntry::~LogEntry() {
    std::free(Sid);
    Sid = nullptr;
}
