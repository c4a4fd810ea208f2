#!/bin/sh
# Installs what is missing, configures the mingw preset and builds everything, JOBS jobs at
# a time (default: one per core).
set -eu
cd "$(dirname "$0")/.."
jobs=$(scripts/jobs.sh)
scripts/setup.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"
