#!/bin/sh
# The same commit, cloned into two folders (the second's path with a blank and a non-ASCII
# letter), built at different times in different time zones, packs to the same bytes: the
# zip (and with it the exe), the MSI and SHA256SUMS. Only the tool is built in each, with
# JOBS jobs.
#
# Usage: reproducible.sh SOURCE_DIR WORK JOBS
set -eu
source_dir=$1
work=$2
jobs=$3
rm -rf "$work"
mkdir -p "$work"
commit=$(git -C "$source_dir" rev-parse HEAD)

# Clone, configure and build the tool in $1, then pack into $2, with TZ=$3.
build() {
    git clone -q --no-checkout "$source_dir" "$1"
    git -C "$1" checkout -q "$commit"
    (cd "$1" && TZ=$3 cmake --preset mingw -DENERGYCONV_BUILD_TESTS=OFF -DENERGYCONV_BUILD_BENCH=OFF \
        >build.log 2>&1 &&
        TZ=$3 cmake --build --preset mingw -j "$jobs" --target energyconv >>build.log 2>&1 &&
        TZ=$3 scripts/pack.sh build/mingw "$2" >>build.log 2>&1) ||
        { echo "the build in $1 failed:" >&2; tail -20 "$1/build.log" >&2; return 1; }
}
one="$work/one"
two="$work/clone two ü"
build "$one" "$work/out-one" UTC &
first=$!
# Two seconds later, so that no two links share a second.
sleep 2
status=0
build "$two" "$work/out-two" Asia/Tokyo || status=1
wait "$first" || status=1
[ "$status" -eq 0 ] || exit 1

failures=0
for file in energyconv-*-win64.zip energyconv-*-x64.msi SHA256SUMS; do
    # shellcheck disable=SC2086 # the names are patterns
    set -- "$work/out-one/"$file
    name=$(basename "$1")
    if [ ! -f "$1" ]; then
        echo "FAILED: no $file was packed" >&2
        failures=$((failures + 1))
    elif ! cmp "$work/out-one/$name" "$work/out-two/$name"; then
        echo "FAILED: $name differs between the two clones" >&2
        failures=$((failures + 1))
    fi
done
if [ "$failures" -ne 0 ]; then
    # Where the exes differ, as a reader of the failure needs it.
    for out in out-one out-two; do
        (cd "$work/$out" && unzip -q -o ./*.zip)
    done
    cmp -l "$work/out-one/energyconv/bin/energyconv.exe" "$work/out-two/energyconv/bin/energyconv.exe" |
        head -20 >&2 || true
    exit 1
fi
echo "two clones of $commit packed the same bytes: $(cat "$work/out-one/SHA256SUMS" | tr '\n' ' ')"
