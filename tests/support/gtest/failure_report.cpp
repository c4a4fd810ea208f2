/*
 * Turns a caller's line into a FailureReport that records a nonfatal failure there.
 */
#include "tests/support/gtest/failure_report.h"

#include <gtest/gtest.h>

FailureReport TestFailureAt(CallerLine where) {
    return [where](std::string_view what) { ADD_FAILURE_AT(where.file, where.line) << what; };
}
