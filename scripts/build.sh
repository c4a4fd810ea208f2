#!/bin/sh
# Installs what is missing, configures the mingw preset and builds, JOBS jobs at a time
# (default: one per core).
#
# Usage: scripts/build.sh [tool|all]
#   tool: only the tool and the stand-in energy.dll, with only the packages they need;
#   all (the default): every target, the tests and the benchmark included.
# Both build into build/mingw, so that the test command after the demo builds only the rest.
set -eu
cd "$(dirname "$0")/.."
what=${1:-all}
jobs=$(scripts/jobs.sh)
scripts/setup.sh "$what"
cmake --preset mingw >/dev/null
if [ "$what" = tool ]; then
    cmake --build --preset mingw -j "$jobs" --target energyconv energy
else
    cmake --build --preset mingw -j "$jobs"
fi
