#!/bin/sh
# Runs a Windows program of this build in a Wine prefix of its own whose System32 holds a
# planted netmsg.dll, so that the build's ordinary prefix, which every other test uses, never
# gets one. The prefix is a copy of the ordinary one made of hard links (quick, and no
# space), except for the registry files, which Wine rewrites and so get copies of their own.
# Usage: netmsg_in_system32.sh LAUNCHER WINE ORDINARY_PREFIX WORK_FOLDER NETMSG_DLL EXE [ARGS...]
set -eu
# shellcheck source=../support/prefix_copy.sh
. "$(dirname "$0")/../support/prefix_copy.sh"
launcher=$1
wine=$2
ordinary=$3
work=$4
netmsg=$5
shift 5

# The launcher makes the ordinary prefix on first use, safely when tests start together.
"$launcher" "$1" --gtest_list_tests >/dev/null

prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work"
trap 'WINEPREFIX="$prefix" "$(dirname "$wine")/wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
copy_prefix "$ordinary" "$prefix" "$work" netmsg_in_system32
cp "$netmsg" "$prefix/drive_c/windows/system32/netmsg.dll"

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
set +e
"$wine" "$@"
rc=$?
set -e
exit "$rc"
