/*
 * Checks the count before reading argv[1] and argv[2], so neither index can run past the
 * arguments.
 */
#include "app/command_line.h"

int ParseCommandLine(int argc, const wchar_t* const* argv, std::wstring& source,
                     std::wstring& target) {
    if (argv == nullptr || argc != 3) {
        return 1;
    }
    source = argv[1];
    target = argv[2];
    return 0;
}
