#!/bin/sh
# The benchmark: installs what is missing, builds the mingw preset and runs
# energyconv-bench.exe under Wine, which prints one figure per line. Arguments go to the
# benchmark (--full for the long run). BUILD_DIR picks another build tree than build/mingw;
# JOBS the number of build jobs (default: one per core).
set -eu
cd "$(dirname "$0")/.."
jobs=$(scripts/jobs.sh)
scripts/setup.sh

build=${BUILD_DIR:-build/mingw}
cmake --preset mingw -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target energyconv-bench

bench=$build/bench/energyconv-bench.exe
if [ ! -f "$bench" ]; then
    echo "bench: energyconv-bench.exe is not built; see the build output above." >&2
    exit 1
fi
# The benchmark's C runtime ends each line with CR LF; shown here with LF alone, and with the
# benchmark's own exit status.
status_file=$(mktemp)
trap 'rm -f "$status_file"' EXIT
{
    status=0
    "$build/wine-run.sh" "$bench" "$@" || status=$?
    echo "$status" >"$status_file"
} | tr -d '\r'
exit "$(cat "$status_file")"
