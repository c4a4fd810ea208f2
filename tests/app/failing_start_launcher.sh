#!/bin/sh
# A launcher for the console tests' own retry: fails the start numbered FAIL_START (counted in
# the file FAIL_START_COUNTER) as Wine's loader now and then does, ending with 1 before the
# program runs, and with FAIL_START_SAYS on standard error when set (a failure that did reach
# a program, which must not be retried); every other start goes to the real launcher,
# FAIL_START_LAUNCHER. Arguments: what the launcher runs.
set -eu
launcher=$FAIL_START_LAUNCHER
count=$(($(cat "$FAIL_START_COUNTER" 2>/dev/null || echo 0) + 1))
echo "$count" >"$FAIL_START_COUNTER"
if [ "$count" -eq "$FAIL_START" ]; then
    if [ -n "${FAIL_START_SAYS:-}" ]; then
        echo "$FAIL_START_SAYS" >&2
    fi
    exit 1
fi
exec "$launcher" "$@"
