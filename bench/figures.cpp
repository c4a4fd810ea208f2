#include "bench/figures.h"

#include <cmath>
#include <cstdio>

void PrintFigure(std::string_view name, double value, std::string_view unit) {
    // Two decimals only for a fraction below 100 in size: 12.5 prints as "12.50", 12 as "12" and
    // 250.7 as "251".
    const bool small = std::fabs(value) < 100.0 && value != std::floor(value);
    std::printf("%.*s: %.*f %.*s\n", static_cast<int>(name.size()), name.data(), small ? 2 : 0,
                value, static_cast<int>(unit.size()), unit.data());
    std::fflush(stdout);
}

void PrintRatio(std::string_view name, double numerator, double denominator) {
    // A denominator of zero or less prints as "0 x" instead of dividing.
    PrintFigure(name, denominator > 0.0 ? numerator / denominator : 0.0, "x");
}

void PrintFailure(std::string_view what) {
    // The length is passed along because a string_view need not end in a null character.
    std::printf("FAILED: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stdout);
}

void PrintNote(std::string_view what) {
    std::printf("note: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stdout);
}
