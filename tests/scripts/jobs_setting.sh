#!/bin/sh
# How many jobs the commands run: JOBS when it is a whole number from 1 up, one per core when
# it is unset or empty, and a refusal for anything else (ninja would read 0 as no limit).
set -eu
jobs_script=$1
cores=$(nproc)

failures=0
# Each case: what JOBS is ("unset" for no JOBS at all), then the expected output, or "refused".
while IFS='|' read -r setting expected; do
    if [ "$setting" = unset ]; then
        actual=$(env -u JOBS "$jobs_script" 2>/dev/null) && status=0 || status=$?
    else
        actual=$(JOBS=$setting "$jobs_script" 2>/dev/null) && status=0 || status=$?
    fi
    [ "$expected" = cores ] && expected=$cores
    if [ "$expected" = refused ]; then
        ok=$([ "$status" -ne 0 ] && [ -z "$actual" ] && echo yes || echo no)
    else
        ok=$([ "$status" -eq 0 ] && [ "$actual" = "$expected" ] && echo yes || echo no)
    fi
    if [ "$ok" != yes ]; then
        printf 'JOBS=%s: expected %s, got "%s" with exit status %s\n' \
            "$setting" "$expected" "$actual" "$status" >&2
        failures=$((failures + 1))
    fi
done <<'CASES'
unset|cores
|cores
1|1
2|2
64|64
0|refused
08|refused
-2|refused
two|refused
2 3|refused
2x|refused
CASES

[ "$failures" -eq 0 ] || exit 1
echo "every JOBS setting gave what it should"
