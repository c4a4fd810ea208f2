// Where the test that called the kit stands, so that a failure the kit finds is reported at the
// test's own line: one fault of the code then reads as the place of each test it breaks, not
// as one line of the kit. The GoogleTest faces take it as their last parameter, defaulted
// (`CallerLine where = {}`), and the compiler fills it in at each call.
#pragma once

struct CallerLine {
    // The builtins, as default arguments, give the place of the call that let them default;
    // through a defaulted parameter of this type, that is the caller of the kit's function.
    // (std::source_location does the same, but the static checks' clang lacks it.)
    CallerLine(const char* fileName = __builtin_FILE(), int lineNumber = __builtin_LINE()) noexcept
        : file(fileName), line(lineNumber) {}

    const char* file;
    int line;
};
