// How much work each part of the benchmark does.
#pragma once

#include <cstddef>

struct BenchSettings {
    // Timed submissions per thread count (each thread submits rounds / threads of them).
    size_t submitRounds = 2000;
    // Entries of one writer run, from the first submission to the return of StopLogger.
    size_t writerEntries = 10000;
    // Entries queued while the writer is held back.
    size_t floodEntries = 10000;
    // Starts of each program in the whole-run comparison.
    size_t processRuns = 10;
    // The soak: threads submitting through the logger with its default settings, and the
    // entries of each. The same with the full counts: at the default size limit these give
    // two or three rotations, and more would prune copies that the soak reads back.
    size_t soakThreads = 8;
    size_t soakEntriesPerThread = 20000;
};

// The default counts, kept small because under Wine every wait on a mutex or an event, every
// file open and every token query is a round trip to the Wine server; the soak takes most of
// the run (docs/performance.md).
inline BenchSettings QuickSettings() {
    return {};
}

// The full counts: 100,000 written entries and 1,000,000 queued ones. The soak keeps its
// count here.
inline BenchSettings FullSettings() {
    BenchSettings full;
    full.submitRounds = 20000;
    full.writerEntries = 100000;
    full.floodEntries = 1000000;
    full.processRuns = 20;
    return full;
}
