#!/bin/sh
# The test command: installs what is missing, builds, and runs every test in parallel. JOBS
# sets the build jobs (default: one per core); three times as many tests run at once.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh
scripts/static_checks.sh build/mingw
# Most tests spend their time waiting on Wine, so run more of them than there are cores.
jobs=$(scripts/jobs.sh)
ctest --preset mingw -j "$((jobs * 3))"
