#!/bin/sh
# Where the tool's libraries come from, read off Wine's trace of every module each kind of run
# loads (WINEDEBUG=+loaddll). The runs use a Wine prefix of their own whose System32 holds a
# fixture energy.dll that imports version.dll, dbghelp.dll and a helper of its own and loads a
# plugin of its own at run time, so the build's ordinary prefix, which every other test uses,
# never gets one. The prefix is a copy of the ordinary one made of hard links, except for the
# registry files, which Wine rewrites and so get copies of their own.
#
# First each kind of run is traced in a folder that holds the tool alone: a conversion, a
# failed result, an exception, a crash, Ctrl+C in a console, and with System32's energy.dll
# taken away, a failed load (none anywhere, no valid image beside the tool) and the stand-in
# beside the tool. Then every run again, with a library that leaves a marker planted beside
# the tool under every name the traces list and every name the fixture imports or loads, each
# with a native-first override, as Windows searches for a library that is not a known DLL.
# Every module the tool's process loads must come from System32, from its first one on (the
# C runtime's start-up before wmain included), except the tool itself and energy.dll, which
# comes from beside the tool only when System32 has none.
# Usage: library_search.sh LAUNCHER WINE ORDINARY_PREFIX WORK TOOL STAND_IN SYSTEM32_FIXTURES
#        PLANTED_MARKER
set -eu
# shellcheck source=../support/prefix_copy.sh
. "$(dirname "$0")/../support/prefix_copy.sh"
launcher=$1
wine=$2
ordinary=$3
work=$4
tool=$5
stand_in=$6
fixtures=$7
marker=$8

# The launcher makes the ordinary prefix on first use, safely when tests start together; the
# tool without arguments only prints its usage.
"$launcher" "$tool" >/dev/null 2>&1 || true

prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work"
trap 'WINEPREFIX="$prefix" "$(dirname "$wine")/wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
copy_prefix "$ordinary" "$prefix" "$work" library_search
system32=$prefix/drive_c/windows/system32
# New files, not links: the ordinary prefix never sees them.
for name in energy.dll energyhelper.dll energyplugin.dll; do
    cp "$fixtures/$name" "$system32/$name"
done

export WINEPREFIX="$prefix"
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
overrides="mscoree,mshtml="

# Runs the tool in folder $1 with the source text $2; a source text "wait" is interrupted with
# Ctrl+C in a console once the conversion has started. Wine's trace and the tool's standard
# error go to $1/trace, the status to $1/status (124: it did not end within its bound, 30 s, or
# 60 s in a console; a run takes about a second). As the launcher does, a start that never
# reached the tool (no log, and nothing of the tool's process in the trace) is tried again,
# twice at most.
run_tool() {
    printf '%s\n' "$2" >"$1/in.txt"
    attempt=1
    while :; do
        rm -f "$1/started.marker"
        status=0
        if [ "$2" = wait ]; then
            type_ctrl_c_once_started "$1" | SHELL=/bin/sh RUN_DIR="$1" RUN_WINE="$wine" \
                WINEDEBUG=+pid,+loaddll WINEDLLOVERRIDES="$overrides" timeout 60 \
                script -qec 'cd "$RUN_DIR" && exec "$RUN_WINE" ./energyconv.exe in.txt out.html' \
                /dev/null >"$1/trace" 2>&1 || status=$?
        else
            (cd "$1" && WINEDEBUG=+pid,+loaddll WINEDLLOVERRIDES="$overrides" \
                timeout 30 "$wine" ./energyconv.exe in.txt out.html >"$1/stdout" 2>"$1/trace") \
                || status=$?
        fi
        if [ "$attempt" -ge 3 ] || grep -q 'Loaded L".*energyconv\.exe"' "$1/trace"; then
            echo "$status" >"$1/status"
            return 0
        fi
        attempt=$((attempt + 1))
        sleep 1
    done
}

# shellcheck disable=SC2317 # called through the pipe above
type_ctrl_c_once_started() {
    waited=0
    while [ ! -e "$1/started.marker" ]; do
        if [ "$waited" -ge 300 ]; then
            echo "the conversion did not start within 30 s" >&2
            return 0
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    printf '\003'
}

# The modules that the tool's process loaded, one a line: "native" or "builtin" (Wine's own),
# a blank and the full path, from the lines of the trace of the process that loaded
# energyconv.exe. Wine names a builtin module by the path of a file of its name that it found
# beside the exe, though it maps its own code and not the file.
loaded_modules() {
    tr -d '\r' <"$1/trace" \
        | sed -n 's/^\([0-9a-f]*\):[0-9a-f]*:trace:loaddll:[a-z_]* Loaded L"\(.*\)" at [0-9A-F]*: \([a-z]*\)$/\1 \3 \2/p' \
        | awk '
            first == "" && $0 ~ /energyconv\.exe$/ { first = $1 }
            first != "" && $1 == first { sub(/^[0-9a-f]* /, ""); gsub(/\\\\/, "\\"); print }'
}

failed=0
fail() {
    printf '%s\n' "$*" >&2
    failed=1
}

# The kinds of run: name, source text, expected status (of which Linux sees the low 8 bits:
# 1627 after an exception is 91, 0xC0000005 is 5, 0xC000013A is 58), whether energy.dll comes
# from beside the tool. Those of the first list run while System32 holds energy.dll.
with_system_library="convert:convert:0:no fail:fail:5:no throw:throw:91:no crash:crash:5:no
ctrl-c:wait:58:no"
without_system_library="not-found:convert:126:no not-an-image:convert:193:no
stand-in:convert:0:yes"

# Makes folder $1 for kind $2 with the tool and what that kind has beside it.
make_folder() {
    mkdir -p "$1"
    cp "$tool" "$1/energyconv.exe"
    case "$2" in
    not-an-image) printf 'no image\n' >"$1/energy.dll" ;;
    stand-in) cp "$stand_in" "$1/energy.dll" ;;
    esac
}

# Runs every kind of list $2 with the planted libraries of $1 ("" for none) beside the tool,
# and checks each one's status, conversion and modules.
run_kinds() {
    for kind in $2; do
        name=${kind%%:*}
        rest=${kind#*:}
        text=${rest%%:*}
        rest=${rest#*:}
        expected=${rest%%:*}
        beside=${rest#*:}
        dir="$work/runs/$name${1:+-planted}"
        make_folder "$dir" "$name"
        if [ -n "$1" ]; then
            for planted in $1; do
                # A planted energy.dll only where the kind has none of its own beside the tool.
                if [ ! -e "$dir/$planted" ]; then
                    cp "$marker" "$dir/$planted"
                fi
            done
        fi
        run_tool "$dir" "$text"
        status=$(cat "$dir/status")
        label="$name${1:+ (libraries planted beside the tool)}"
        if [ "$status" != "$expected" ]; then
            fail "$label: the run ended with $status, expected $expected; its trace ends:"
            tr -d '\r' <"$dir/trace" | grep -v ':trace:loaddll:' | tail -n 10 >&2
        fi
        if [ "$text" = convert ] && [ "$expected" = 0 ] && [ "$beside" = no ] \
            && [ "$(cat "$dir/out.html" 2>/dev/null)" != "converted by System32's library" ]; then
            fail "$label: the conversion was not System32's energy.dll's"
        fi
        if [ "$beside" = yes ] && [ ! -s "$dir/out.html" ]; then
            fail "$label: the stand-in beside the tool wrote no target"
        fi
        loaded_modules "$dir" >"$dir/modules"
        if [ ! -s "$dir/modules" ]; then
            fail "$label: the trace shows no module of the tool's process"
        fi
        while read -r origin module; do
            file=$(printf '%s' "$module" | sed 's/.*\\//' | tr '[:upper:]' '[:lower:]')
            folder=$(printf '%s' "$module" | sed 's/\\[^\\]*$//' | tr '[:upper:]' '[:lower:]')
            if [ "$origin" = builtin ] || [ "$folder" = 'c:\windows\system32' ]; then
                continue
            fi
            if [ "$file" = energyconv.exe ] || { [ "$file" = energy.dll ] && [ "$beside" = yes ]; }; then
                continue
            fi
            fail "$label: $module was loaded, not from System32"
        done <"$dir/modules"
        for found in "$dir"/*-loaded.marker; do
            if [ -e "$found" ]; then
                fail "$label: the planted $(basename "$found" -loaded.marker) beside the tool was loaded"
            fi
        done
    done
}

run_kinds "" "$with_system_library"
rm "$system32/energy.dll"
run_kinds "" "$without_system_library"
cp "$fixtures/energy.dll" "$system32/energy.dll"

# Every name the traces list, and every one the fixture imports or loads itself.
names=$(cat "$work"/runs/*/modules | sed 's/.*\\//' | tr '[:upper:]' '[:lower:]' \
    | grep -v '^energyconv\.exe$' | sort -u)
names=$(printf '%s\nenergy.dll\nversion.dll\ndbghelp.dll\nenergyhelper.dll\nenergyplugin.dll\n' \
    "$names" | sort -u)
# Windows maps its known DLLs (the values under HKLM\SYSTEM\CurrentControlSet\Control\Session
# Manager\KnownDLLs of Windows 10 and 11), and the libraries they import, from System32
# whatever lies beside the exe, and never searches for them; a native-first override of one
# would only show what Windows cannot do. So those are planted too, and keep Wine's own order,
# which takes its builtin one, as Windows takes its own. The exe imports three of them alone,
# which the loader maps before any code of the exe runs (the package check keeps it so); of
# what they import, the traces list kernelbase, ucrtbase and win32u.
known="advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll
gdiplus.dll imagehlp.dll imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll
ole32.dll oleaut32.dll psapi.dll rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll
shlwapi.dll user32.dll wldap32.dll ws2_32.dll kernelbase.dll ucrtbase.dll win32u.dll"
searched=$(printf '%s\n' "$names" | grep -vxF "$(printf '%s\n' $known)")
as_overrides() {
    printf '%s' "$1" | sed 's/[.]dll$//' | tr '\n' ',' | sed 's/,$//'
}
overrides="mscoree,mshtml=;$(as_overrides "$searched")=n,b"
for name in version.dll bcrypt.dll secur32.dll; do
    if ! printf '%s\n' "$names" | grep -qx "$name"; then
        fail "the traces list no $name: the runs did not load what they were meant to"
    fi
done

run_kinds "$names" "$with_system_library"
rm "$system32/energy.dll"
# Without System32's energy.dll, the copy beside the tool is the one to load: the kinds bring
# their own, and "not-found" none.
run_kinds "$(printf '%s\n' "$names" | grep -vx 'energy[.]dll')" "$without_system_library"
# A System32 energy.dll that fails to load is the system's answer: nothing beside the tool
# stands in for it, the planted energy.dll included.
printf 'no image\n' >"$system32/energy.dll"
run_kinds "$names" "system32-not-an-image:convert:193:no"

if [ "$failed" -eq 0 ]; then
    echo "every run loaded its libraries from System32 alone, energy.dll beside the tool only when" \
        "System32 had none; planted and not loaded: $(printf '%s' "$names" | tr '\n' ' ')"
fi
exit "$failed"
