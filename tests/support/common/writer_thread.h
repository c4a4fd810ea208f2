// The single Logger's writer thread seen from a test or the benchmark: a handle of it to wait on.
#pragma once

#include "winutil/unique_handle.h"

// A handle of the writer thread of the caller's own, which may wait on it (SYNCHRONIZE); null
// while no writer runs or when the handle cannot be duplicated.
UniqueHandle DuplicateWriterThread();
