#!/bin/sh
# The release archive: installs what the tool needs when it is missing, builds the tool (or
# reuses the build) and packs it with cpack into build/energyconv-<version>-win64.zip: the
# stripped energyconv.exe, the archive's README and the batch files that register and
# unregister its event source, in a folder energyconv. JOBS sets the number of build jobs
# (default: one per core).
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh tool

build=build/mingw
# The archive's name as the configured project gives it, version and all.
name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
archive=build/$name.zip
rm -f "$archive"
# cpack stages the installation in a folder of its own in the build tree.
if ! cpack --config "$build/CPackConfig.cmake" -B "$build/package" \
    -D "CPACK_OUTPUT_FILE_PREFIX=$(pwd)/build" >"$build/package.log" 2>&1 ||
    [ ! -f "$archive" ]; then
    cat "$build/package.log" >&2
    echo "package: cpack did not write $archive" >&2
    exit 1
fi
echo "package: $(realpath "$archive") holds:"
cmake -E tar tf "$archive" | grep -v '/$' | sed 's/^/    /'
