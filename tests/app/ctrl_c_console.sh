#!/bin/sh
# Ctrl+C pressed in the console during a conversion. Under Wine a program gets the console's
# events only in a console, which a pseudo-terminal gives it: the tool runs under script(1),
# and Ctrl+C is typed into the terminal once the slow fixture library has started its
# conversion. The run must end at once with 0xC000013A, of which a Linux process sees the low
# 8 bits (58), and leave the log as the earlier run left it: no entry lost, none added.
# Arguments: the launcher, the tool, the slow fixture energy.dll.
set -eu
launcher=$1
tool=$2
dll=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dir="$work/tool"
mkdir -p "$dir"
cp "$tool" "$dir/energyconv.exe"
cp "$dll" "$dir/energy.dll"
failed=0

# Under heavy load Wine now and then fails to start a process: its loader ends with 1 before
# the program runs. Only a run that provably never reached the tool is tried again, up to this
# many runs in all: status 1 (no ending of the tool gives it with this library), the log as it
# was (every run of the tool that gets going logs its outcome, or ends at Ctrl+C, which is
# typed only once the conversion has started), no start marker of the library, and nothing
# but the lines of Wine's client that failed ("wine client error:...") on its streams.
runs_per_start=3
never_started() { # status, file of the run's streams, the log as it was before (or none)
    [ "$1" -eq 1 ] && [ ! -e "$dir/started.marker" ] \
        && ! tr -d '\r' <"$2" | grep -v '^$' | grep -qv '^wine client error:' \
        && if [ -n "$3" ]; then cmp -s "$3" "$dir/energyconv.exe.log"; \
           else [ ! -e "$dir/energyconv.exe.log" ]; fi
}

# An earlier run's entry in the log.
printf 0 >"$dir/delay.txt"
run=1
while :; do
    status=0
    (cd "$dir" && timeout 60 "$launcher" ./energyconv.exe in.txt out.html \
        >"$work/earlier" 2>&1) || status=$?
    if [ "$run" -lt "$runs_per_start" ] && never_started "$status" "$work/earlier" ""; then
        echo "the earlier run never reached the tool (status $status); again" >&2
        run=$((run + 1))
        continue
    fi
    break
done
if [ "$status" -ne 0 ]; then
    echo "the earlier run ended with $status, expected 0" >&2
    exit 1
fi
cp "$dir/energyconv.exe.log" "$work/log-before"

# A conversion of a minute, interrupted as soon as it has started.
printf 60000 >"$dir/delay.txt"
type_ctrl_c_once_started() {
    waited=0
    while [ ! -e "$dir/started.marker" ]; do
        if [ -e "$dir/ended" ]; then
            return 0
        fi
        if [ "$waited" -ge 600 ]; then
            echo "the conversion did not start within 60 s" >&2
            return 0
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    printf '\003'
}
run=1
while :; do
    rm -f "$dir/started.marker" "$dir/returned.marker" "$dir/ended"
    status=0
    # script(1) runs the command through $SHELL; the paths go in the environment, unquoted
    # nowhere. The command marks its end, so that Ctrl+C is not waited for after it; the key's
    # SIGINT reaches its shell too, which must outlive the tool (a trap, unlike an ignored
    # signal, is not passed on to the tool).
    # shellcheck disable=SC2016 # the command expands them itself
    type_ctrl_c_once_started | SHELL=/bin/sh CTRL_C_DIR="$dir" CTRL_C_LAUNCHER="$launcher" \
        timeout 90 script -qec 'cd "$CTRL_C_DIR" || exit 1
trap : INT
"$CTRL_C_LAUNCHER" ./energyconv.exe in.txt out.html
status=$?
: >"$CTRL_C_DIR/ended"
exit "$status"' /dev/null >"$work/terminal" 2>&1 || status=$?
    if [ "$run" -lt "$runs_per_start" ] \
        && never_started "$status" "$work/terminal" "$work/log-before"; then
        echo "the interrupted run never reached the tool (status $status); again" >&2
        run=$((run + 1))
        continue
    fi
    break
done
if [ "$status" -ne 58 ]; then
    echo "the interrupted run ended with $status, expected 58 (0xC000013A; 124: did not end in 90 s)" >&2
    failed=1
fi
if [ -e "$dir/returned.marker" ]; then
    echo "the conversion ran to its end: Ctrl+C did not end the run" >&2
    failed=1
fi
if ! cmp -s "$work/log-before" "$dir/energyconv.exe.log"; then
    echo "the log changed; it now holds:" >&2
    iconv -f UTF-16LE -t UTF-8 "$dir/energyconv.exe.log" >&2 || true
    failed=1
fi
# The terminal shows its own echo of the key, and nothing of the tool.
if [ -n "$(tr -d '\r\n' <"$work/terminal" | sed 's/\^C//g')" ]; then
    echo "the terminal shows more than the typed Ctrl+C:" >&2
    head -n 20 "$work/terminal" >&2
    failed=1
fi
[ "$failed" -eq 0 ] && echo "Ctrl+C ended the run with 0xC000013A and left the log as it was"
exit "$failed"
