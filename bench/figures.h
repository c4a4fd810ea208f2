// The printed form of the benchmark's figures, one line each, and of its failures and notes.
#pragma once

#include <string_view>

// One line of the report: "name: value unit". Values are rounded to whole units; ratios and
// other small values keep two decimals.
void PrintFigure(std::string_view name, double value, std::string_view unit);
void PrintRatio(std::string_view name, double numerator, double denominator);

// A line that reports a failed check: entries lost, or a figure that could not be taken.
void PrintFailure(std::string_view what);
// A line that tells something about how a figure was taken.
void PrintNote(std::string_view what);
