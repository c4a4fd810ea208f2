#!/bin/sh
# The Windows Installer package under Wine's msiexec /qn, in a Wine prefix of the test's own
# whose System32 icacls is a stand-in that records each command line (Wine's own does nothing)
# and refuses accounts named NoSuch...:
# - its custom actions, as msiinfo lists them, and the commands it runs are the guide's, with
#   RUNNERS filled in; without RUNNERS the runners' grant is not run;
# - an install puts the exe and the event source's values in place, a major upgrade keeps a
#   log and a rotated copy and runs the commands again, an uninstall removes the exe and the
#   values and keeps the log and the copy;
# - the feature left out (ADDLOCAL=Tool) writes no value;
# - a refused account fails the install.
#
# Usage: msi_install.sh BUILD_MSI EXE VERSION ICACLS_STAND_IN GUIDE WINE WORK
set -eu
build_msi=$1
exe=$2
version=$3
stand_in=$4
guide=$5
wine=$6
work=$7

for tool in wixl msiinfo msibuild; do
    command -v "$tool" >/dev/null 2>&1 ||
        { echo "$tool not found (scripts/setup.sh installs it)" >&2; exit 1; }
done
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
# No Mono or Gecko dialogs; the stand-in in System32 runs in place of Wine's icacls.
export WINEDLLOVERRIDES="mscoree,mshtml=;icacls.exe=n"
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
wineserver=$(dirname "$wine")/wineserver
trap '"$wineserver" -k 2>/dev/null || true' EXIT

failures=0
fail() {
    printf 'FAILED: %s\n' "$*" >&2
    failures=$((failures + 1))
}
# Every Windows program within a bound, so that a hang fails the test, named.
run() {
    timeout 120 "$wine" "$@" 2>>"$work/wine.err"
    status=$?
    [ "$status" -eq 124 ] && fail "timed out after 120 s: $*"
    return "$status"
}

timeout 180 "$wine" wineboot --init >/dev/null 2>&1 || { echo "cannot make the Wine prefix" >&2; exit 1; }
timeout 60 "$wineserver" -w
system32="$WINEPREFIX/drive_c/windows/system32"
cp "$stand_in" "$system32/icacls.exe"
calls="$system32/icacls-calls.txt"
bin="$WINEPREFIX/drive_c/Program Files/energyconv/bin"
key='HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\energyconv'

# Version N and N+1, from the same exe.
next_version=$(echo "$version" | awk -F. '{ printf "%s.%s.%s", $1, $2, $3 + 1 }')
"$build_msi" "$exe" "$version" "$work/old.msi"
"$build_msi" "$exe" "$next_version" "$work/new.msi"
# Their Windows paths: Wine's drive Z: is the Linux root.
old_msi="Z:$(printf '%s' "$work/old.msi" | tr / '\\')"
new_msi="Z:$(printf '%s' "$work/new.msi" | tr / '\\')"

# The guide's commands for what the package installs (the folder, bin and the exe), in their
# order, each once, from its ```bat blocks.
awk '/^```bat/ { block = 1; next } /^```/ { block = 0 } block' "$guide" | tr -d '\r' |
    grep -E '^icacls "C:\\Program Files\\energyconv(\\bin(\\energyconv\.exe)?)?" .*/(grant|inheritance)' |
    awk '!seen[$0]++' >"$work/guide-commands.txt" || true
grep -v EnergyconvRunners "$work/guide-commands.txt" >"$work/guide-commands-no-runners.txt" || true
[ "$(wc -l <"$work/guide-commands.txt")" -eq 3 ] ||
    fail "the guide gives $(wc -l <"$work/guide-commands.txt") commands for the folder, bin and the exe, not 3:
$(cat "$work/guide-commands.txt")"

# The package's deferred actions (type 3122: an exe named by a property, deferred, without
# impersonation) with RUNNERS and the folder filled in, in the sequence's order.
msiinfo export "$work/old.msi" InstallExecuteSequence | tr -d '\r' | sort -t '	' -k3,3n |
    cut -f1 >"$work/sequence.txt"
msiinfo export "$work/old.msi" CustomAction | tr -d '\r' |
    awk -F '\t' '$2 == 3122 && $3 == "ICACLS" { print $1 "\t" $4 }' >"$work/actions.txt"
while read -r action; do
    grep "^$action	" "$work/actions.txt" | cut -f2- |
        sed -e 's/\[ProgramFiles64Folder\]/C:\\Program Files\\/g' -e 's/\[RUNNERS\]/EnergyconvRunners/g' \
            -e 's/^/icacls /'
done <"$work/sequence.txt" >"$work/package-commands.txt"
cmp -s "$work/package-commands.txt" "$work/guide-commands.txt" ||
    fail "the package's icacls actions differ from the guide's commands:
$(diff "$work/guide-commands.txt" "$work/package-commands.txt")"
msiinfo export "$work/old.msi" InstallExecuteSequence | tr -d '\r' | grep -q '^RightsOfRunners	RUNNERS AND ' ||
    fail "the runners' grant does not run only with RUNNERS"

# What icacls was run with since the last look, as the guide writes it.
took_calls() {
    if [ -f "$calls" ]; then
        tr -d '\r' <"$calls" | sed 's/^[^ ]*icacls\.exe /icacls /'
        rm -f "$calls"
    fi
}
values() {
    run reg query "$key" 2>/dev/null | tr -d '\r' | tr -s ' ' || true
}
expected_value='EventMessageFile REG_EXPAND_SZ C:\Program Files\energyconv\bin\energyconv.exe'

# Version N, everything.
run msiexec /i "$old_msi" /qn \
    RUNNERS=EnergyconvRunners || fail "install of $version: exit $status"
took_calls >"$work/calls.txt"
cmp -s "$work/calls.txt" "$work/guide-commands.txt" ||
    fail "the install ran icacls otherwise than the guide:
$(diff "$work/guide-commands.txt" "$work/calls.txt")"
cmp -s "$exe" "$bin/energyconv.exe" || fail "the install put no copy of the exe in $bin"
[ "$(find "$bin/.." -type f | wc -l)" -eq 1 ] || fail "the install left more than the exe: $(find "$bin/..")"
values >"$work/values.txt"
grep -qxF " $expected_value" "$work/values.txt" || fail "no $expected_value: $(cat "$work/values.txt")"
grep -qx ' TypesSupported REG_DWORD 0x7' "$work/values.txt" || fail "no TypesSupported 7: $(cat "$work/values.txt")"

# A log the tool writes itself (it finds no energy.dll: 126), and a rotated copy.
run "C:\\Program Files\\energyconv\\bin\\energyconv.exe" a b >/dev/null 2>&1 || true
copy="$bin/energyconv.exe.2026-01-02 03-04-05-006.log"
printf 'an earlier log\n' >"$copy"
if [ -f "$bin/energyconv.exe.log" ]; then
    cp "$bin/energyconv.exe.log" "$work/log-before"
else
    fail "the installed tool wrote no log"
fi

# Version N+1 over it.
run msiexec /i "$new_msi" /qn RUNNERS=EnergyconvRunners ||
    fail "upgrade to $next_version: exit $status"
took_calls >"$work/calls.txt"
cmp -s "$work/calls.txt" "$work/guide-commands.txt" ||
    fail "the upgrade did not set the rights again:
$(diff "$work/guide-commands.txt" "$work/calls.txt")"
cmp -s "$work/log-before" "$bin/energyconv.exe.log" || fail "the upgrade did not keep the log"
[ -f "$copy" ] || fail "the upgrade did not keep the rotated copy"
cmp -s "$exe" "$bin/energyconv.exe" || fail "the upgrade left no exe"
old_code=$(msiinfo export "$work/old.msi" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductCode" { print $2 }')
run reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$old_code" >/dev/null 2>&1 &&
    fail "version $version is still installed beside $next_version"

# Uninstall.
run msiexec /x "$new_msi" /qn || fail "uninstall: exit $status"
[ -z "$(took_calls)" ] || fail "the uninstall ran icacls"
[ ! -e "$bin/energyconv.exe" ] || fail "the uninstall left the exe"
[ -z "$(values | grep -E 'EventMessageFile|TypesSupported')" ] || fail "the uninstall left values: $(values)"
cmp -s "$work/log-before" "$bin/energyconv.exe.log" || fail "the uninstall did not keep the log"
[ -f "$copy" ] || fail "the uninstall did not keep the rotated copy"

# Without RUNNERS and without the event source.
run msiexec /i "$old_msi" /qn ADDLOCAL=Tool ||
    fail "install of the tool alone: exit $status"
took_calls >"$work/calls.txt"
cmp -s "$work/calls.txt" "$work/guide-commands-no-runners.txt" ||
    fail "without RUNNERS icacls ran otherwise than the guide's commands less the runners' grant:
$(diff "$work/guide-commands-no-runners.txt" "$work/calls.txt")"
[ -f "$bin/energyconv.exe" ] || fail "the install of the tool alone left no exe"
[ -z "$(values | grep -E 'EventMessageFile|TypesSupported')" ] || fail "the tool alone wrote values: $(values)"
run msiexec /x "$old_msi" /qn || fail "uninstall of the tool alone: exit $status"
took_calls >/dev/null

# An account icacls refuses fails the install, and the values are rolled back.
status=0
run msiexec /i "$old_msi" /qn RUNNERS=NoSuchGroup || true
[ "$status" -ne 0 ] || fail "an install whose icacls refused NoSuchGroup succeeded"
took_calls | grep -q '"NoSuchGroup:(WD)"' || fail "the install never ran icacls with NoSuchGroup"
[ -z "$(values | grep -E 'EventMessageFile|TypesSupported')" ] || fail "the failed install left values: $(values)"

[ "$failures" -eq 0 ] || exit 1
echo "the package installed, upgraded and uninstalled as the guide says, keeping the logs"
