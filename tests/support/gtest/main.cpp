#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/gtest/child_role.h"

int wmain(int argc, wchar_t** argv) {
    // First thing: tell the Wine launcher (see wine-run.sh), or the test that started this
    // binary in a child role, that the program was reached.
    if (const wchar_t* marker = _wgetenv(kStartMarkerVariable); marker && *marker) {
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
