#!/bin/sh
# The test command: installs what is missing, builds, and runs every test in parallel.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh
scripts/static_checks.sh build/mingw
# Most tests spend their time waiting on Wine, so run more of them than there are cores.
jobs=$(( $(nproc) * 3 ))
ctest --preset mingw -j "$jobs"
