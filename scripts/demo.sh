#!/bin/sh
# The main job: installs what the tool needs when it is missing, builds the tool and the
# stand-in energy.dll beside it (no tests, no benchmark), and converts the sample dossier.
# Shows where the page and the log went. JOBS sets the number of build jobs (default: one per
# core).
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh tool

build=build/mingw
tool=$build/app/energyconv.exe
if [ ! -f "$tool" ]; then
    echo "demo: the energyconv tool is not built; see the build output above." >&2
    exit 1
fi

# Wine shows the Linux root as drive Z:.
windows_path() {
    printf 'Z:%s' "$(realpath -m "$1")" | tr '/' '\\'
}

mkdir -p build/demo
source=samples/plant-7-dossier.txt
target=build/demo/plant-7-dossier.html
rm -f "$target"

# printf, not echo: a shell's echo may read the backslashes of the paths as escapes.
printf 'demo: energyconv.exe %s %s\n' "$(windows_path "$source")" "$(windows_path "$target")"
set +e
"$build/wine-run.sh" "$tool" "$(windows_path "$source")" "$(windows_path "$target")"
status=$?
set -e
echo "demo: exit code $status"
if [ "$status" -ne 0 ] || [ ! -f "$target" ]; then
    echo "demo: the conversion failed" >&2
    exit 1
fi
echo "demo: target written to $(realpath "$target")"
echo "demo: log appended to $(realpath "$tool.log"); its last line:"
# The log is UTF-16LE with a byte-order mark.
iconv -f UTF-16 -t UTF-8 "$tool.log" | tail -n 1
