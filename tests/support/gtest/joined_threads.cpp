/*
 * Adapts a std::source_location to a FailureReport that records a nonfatal failure there.
 */
#include "tests/support/gtest/joined_threads.h"

#include <gtest/gtest.h>

FailureReport TestFailureAt(std::source_location where) {
    return [where](std::string_view what) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << what;
    };
}
