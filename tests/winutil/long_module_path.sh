#!/bin/sh
# The executable's path comes back whole even when it is far longer than 259 characters.
# Wine's CreateProcessW refuses such image paths, so the program is started from this side.
set -eu
launcher=$1
probe=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
deep="$work"
while [ ${#deep} -lt 300 ]; do
    deep="$deep/folder_with_a_long_name_$((${#deep} % 97))"
done
mkdir -p "$deep"
cp "$probe" "$deep/probe.exe"

expected="Z:$(printf '%s' "$deep/probe.exe" | tr '/' '\\')"
# A short working directory: Wine itself can fail in one nested deeper than MAX_PATH.
actual=$(cd "$work" && "$launcher" "$deep/probe.exe" | tr -d '\r')

if [ "$actual" != "$expected" ]; then
    printf "expected (%d characters): %s\n" "${#expected}" "$expected" >&2
    printf "actual   (%d characters): %s\n" "${#actual}" "$actual" >&2
    exit 1
fi
echo "whole path of ${#actual} characters"
