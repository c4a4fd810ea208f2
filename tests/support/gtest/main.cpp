#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/gtest/child_role.h"

int wmain(int argc, wchar_t** argv) {
    // First thing: tell the Wine launcher that the program was reached (see wine-run.sh).
    if (const wchar_t* marker = _wgetenv(L"ENERGYCONV_START_MARKER"); marker && *marker) {
        if (FILE* f = _wfopen(marker, L"wb")) {
            std::fclose(f);
        }
    }
    if (int exitCode = 0; RunChildRoleIfAsked(argc, argv, exitCode)) {
        return exitCode;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
