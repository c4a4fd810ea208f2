#!/bin/sh
# A library of the tool's imports planted beside it is never loaded: the tool runs in a folder
# of its own with a planted Secur32.dll, under Wine told to search for that library as Windows
# does for one that is not a known DLL (secur32=n,b: a native copy first, found by the
# ordinary search order, which starts at the exe's folder). The planted copy must leave no
# marker, and the log's user field must be the one of a run without it. Once more with an
# energy.dll beside the tool that imports Secur32 (the copy beside the tool, which is taken only
# when System32 has none, gets its imports from its own folder too, so the planted one loads
# with it): the tool's own lookup goes by the full System32 path and must still give the
# user field of the run without it.
# Usage: planted_library.sh LAUNCHER WINE PREFIX TOOL ENERGY_DLL PLANTED_SECUR32_DLL
#        ENERGY_DLL_THAT_IMPORTS_SECUR32
set -eu
launcher=$1
wine=$2
prefix=$3
tool=$4
energy=$5
planted=$6
importing=$7

# The launcher makes the build's prefix on first use, safely when tests start together; the
# tool without arguments only prints its usage.
"$launcher" "$tool" >/dev/null 2>&1 || true

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The user field of the log's first line: the third and fourth fields (domain, user).
user_field() {
    iconv -f UTF-16LE -t UTF-8 "$1" | tr -d '\r' | sed -n '1s/^\xEF\xBB\xBF//; 1p' | cut -d, -f3,4
}

# Runs the tool in folder $1 with the launcher's own overrides and secur32's. As the launcher
# does, a start that never reached the tool (no log, and on standard error nothing or only
# Wine's client failing before the program ran) is tried again, twice at most.
run_tool() {
    attempt=1
    while :; do
        status=0
        (cd "$1" && WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64 \
            WINEDLLOVERRIDES="mscoree,mshtml=;secur32=n,b" \
            timeout 60 "$wine" ./energyconv.exe in.txt out.html >stdout 2>stderr) || status=$?
        if [ "$status" -eq 0 ] || [ "$attempt" -ge 3 ] || [ -e "$1/energyconv.exe.log" ] \
            || grep -qv '^wine client error:' "$1/stderr"; then
            return "$status"
        fi
        attempt=$((attempt + 1))
        sleep 1
    done
}

failed=0
for case in plain planted imported; do
    dir="$work/$case"
    mkdir -p "$dir"
    cp "$tool" "$dir/energyconv.exe"
    if [ "$case" = imported ]; then
        cp "$importing" "$dir/energy.dll"
    else
        cp "$energy" "$dir/energy.dll"
    fi
    printf 'a dossier\n' >"$dir/in.txt"
    if [ "$case" != plain ]; then
        cp "$planted" "$dir/Secur32.dll"
    fi
    status=0
    run_tool "$dir" || status=$?
    if [ "$status" -ne 0 ] || [ ! -s "$dir/energyconv.exe.log" ]; then
        echo "$case: the run ended with status $status and left no log; standard error:" >&2
        head -n 20 "$dir/stderr" >&2
        failed=1
    fi
done
if [ "$failed" -ne 0 ]; then
    exit 1
fi

if [ -e "$work/planted/secur32-loaded.marker" ]; then
    echo "the Secur32.dll beside the tool was loaded" >&2
    failed=1
fi
expected=$(user_field "$work/plain/energyconv.exe.log")
seen=$(user_field "$work/planted/energyconv.exe.log")
if [ -z "$expected" ] || [ "$seen" != "$expected" ]; then
    echo "the log's user field is '$seen' beside the planted library, '$expected' without it" >&2
    failed=1
fi
imported=$(user_field "$work/imported/energyconv.exe.log")
if [ "$imported" != "$expected" ]; then
    echo "the log's user field is '$imported' when energy.dll brought in the planted library," \
        "'$expected' without it" >&2
    failed=1
fi
[ "$failed" -eq 0 ] && echo "the planted Secur32.dll was not loaded; the user field is '$seen'"
exit "$failed"
