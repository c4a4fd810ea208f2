#!/bin/sh
# The whole suite once more in the checked build: installs what is missing, configures the
# mingw-checked preset into build/mingw-checked (GCC's undefined-behaviour checks in trap mode
# and libstdc++'s assertions, so that either fault ends the process that makes it), builds it
# and runs every test, as the test command does. JOBS sets the build jobs (default: one per core);
# three times as many tests run at once. The static checks are the test command's alone: they
# read the sources, which are the same.
set -eu
cd "$(dirname "$0")/.."
jobs=$(scripts/jobs.sh)
scripts/setup.sh
cmake --preset mingw-checked >/dev/null
cmake --build --preset mingw-checked -j "$jobs"
ctest --preset mingw-checked -j "$((jobs * 3))"
