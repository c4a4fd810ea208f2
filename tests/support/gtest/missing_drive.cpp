/*
 * Looks for a clear bit in the mask of GetLogicalDrives, where bit 0 stands for A:.
 */
#include "tests/support/gtest/missing_drive.h"

#include <gtest/gtest.h>

#include "winutil/windows_api.h"

std::wstring MissingDrive(CallerLine where) {
    const DWORD drives = ::GetLogicalDrives();
    for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter) {
        // Q is bit 16: when it is set and bit 17 is clear, the result is "R:".
        if ((drives & (1u << (letter - L'A'))) == 0) {
            return std::wstring(1, letter) + L":";
        }
    }
    ADD_FAILURE_AT(where.file, where.line) << "every drive letter is taken";
    return L"Q:";
}
