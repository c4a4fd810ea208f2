#!/bin/sh
# How many jobs the commands run: JOBS when it is a whole number from 1 to the largest the
# tools take (leading zeros allowed), one per core when it is unset or empty, and a refusal
# with one message for anything else (ninja would read 0 as no limit).
set -eu
jobs_script=$1
cores=$(nproc)

refusal='JOBS must be a whole number from 1 to 715827882, not'
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

failures=0
# Each case: what JOBS is ("unset" for no JOBS at all), then the expected output, or "refused".
while IFS='|' read -r setting expected; do
    if [ "$setting" = unset ]; then
        actual=$(env -u JOBS "$jobs_script" 2>"$errors") && status=0 || status=$?
    else
        actual=$(JOBS=$setting "$jobs_script" 2>"$errors") && status=0 || status=$?
    fi
    [ "$expected" = cores ] && expected=$cores
    if [ "$expected" = refused ]; then
        ok=$([ "$status" -ne 0 ] && [ -z "$actual" ] &&
            [ "$(cat "$errors")" = "$refusal '$setting'" ] && echo yes || echo no)
    else
        ok=$([ "$status" -eq 0 ] && [ "$actual" = "$expected" ] && echo yes || echo no)
    fi
    if [ "$ok" != yes ]; then
        printf 'JOBS=%s: expected %s, got "%s" with exit status %s and "%s"\n' \
            "$setting" "$expected" "$actual" "$status" "$(cat "$errors")" >&2
        failures=$((failures + 1))
    fi
done <<'CASES'
unset|cores
|cores
1|1
2|2
64|64
007|7
08|8
0000000000000000000001|1
715827882|715827882
0|refused
000|refused
715827883|refused
99999999999999999999|refused
-2|refused
two|refused
2 3|refused
2x|refused
CASES

[ "$failures" -eq 0 ] || exit 1
echo "every JOBS setting gave what it should"
