#include "tests/support/gtest/joined_threads.h"

#include <gtest/gtest.h>

void ReportTestFailure(std::string_view what) {
    ADD_FAILURE() << what;
}
