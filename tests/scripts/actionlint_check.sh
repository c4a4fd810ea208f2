#!/bin/sh
# The static checks' actionlint passes the workflow as it is, and fails it with the two
# findings of a job whose runs-on is misspelt runs_on.
#
# Usage: actionlint_check.sh ACTIONLINT BUILD_DIR WORKFLOW WORK
set -eu
actionlint=$1
build=$2
workflow=$3
work=$4
rm -rf "$work"
mkdir -p "$work"
failures=0
"$actionlint" "$build" "$workflow" >"$work/clean.txt" 2>&1 || {
    echo "FAILED: actionlint finds fault with $workflow:" >&2
    cat "$work/clean.txt" >&2
    failures=$((failures + 1))
}
sed 's/^\( *\)runs-on:/\1runs_on:/' "$workflow" >"$work/planted.yml"
cmp -s "$workflow" "$work/planted.yml" && { echo "FAILED: $workflow has no runs-on to plant" >&2; exit 1; }
status=0
"$actionlint" "$build" "$work/planted.yml" >"$work/planted.txt" 2>&1 || status=$?
if [ "$status" -ne 1 ] || ! grep -qx 'actionlint: 2 findings in 1 file' "$work/planted.txt" ||
    ! grep -q 'runs_on' "$work/planted.txt"; then
    echo "FAILED: a planted runs_on: exit $status, said:" >&2
    cat "$work/planted.txt" >&2
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "actionlint passed the workflow and found the planted runs_on twice"
