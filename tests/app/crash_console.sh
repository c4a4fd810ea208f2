#!/bin/sh
# What a person at a console sees of a crashed run: the tool started from the Linux side, as
# a script or a terminal starts it, so that Wine's own output (its crash report, its debugger)
# would show on the same streams. Each crash must end the run with its code, one line on
# standard error (or what the C++ runtime writes as it ends the run) and nothing else.
# Arguments: the launcher, the tool, then for each case the fixture energy.dll, the expected
# exit code in hex and the expected standard error (its lines without carriage returns).
set -eu
launcher=$1
tool=$2
shift 2

# Under load Wine's client now and then fails as a process starts and says so on standard
# error ("wine client error:..."), while the tool itself does right. A case whose only extra
# output is such lines is run again, up to this many runs in all; nothing else is.
runs_per_case=3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
case_number=0
while [ $# -ge 3 ]; do
    dll=$1 code=$2 line=$3
    shift 3
    case_number=$((case_number + 1))
    dir="$work/$case_number"
    run=1
    while :; do
        rm -rf "$dir"
        mkdir -p "$dir"
        cp "$tool" "$dir/energyconv.exe"
        cp "$dll" "$dir/energy.dll"
        status=0
        (cd "$dir" && timeout 60 "$launcher" ./energyconv.exe in.txt out.html \
            >"$dir/stdout" 2>"$dir/stderr") || status=$?
        standard_error=$(tr -d '\r' <"$dir/stderr")
        if [ "$standard_error" != "$line" ] && [ ! -s "$dir/stdout" ] \
            && [ "$run" -lt "$runs_per_case" ] \
            && grep -q '^wine client error:' "$dir/stderr" \
            && [ "$(tr -d '\r' <"$dir/stderr" | grep -v '^wine client error:')" = "$line" ]; then
            echo "$code: run $run held only Wine's client error besides its own output; again" >&2
            run=$((run + 1))
            continue
        fi
        break
    done
    # A Linux process sees the low 8 bits of the exit code.
    expected_status=$((code & 0xFF))
    if [ "$status" -ne "$expected_status" ]; then
        echo "$code: exit status $status, expected $expected_status (124: did not end in 60 s)" >&2
        failed=1
    fi
    if [ "$standard_error" != "$line" ]; then
        echo "$code: standard error is not '$line' but:" >&2
        head -n 20 "$dir/stderr" >&2
        failed=1
    fi
    if [ -s "$dir/stdout" ]; then
        echo "$code: standard output is not empty:" >&2
        head -n 20 "$dir/stdout" >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo "each crash ended with its code and its standard error"
exit "$failed"
