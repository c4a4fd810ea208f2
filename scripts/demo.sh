#!/bin/sh
# The main job: installs what is missing, builds, and converts a sample dossier.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh
if [ ! -f build/mingw/app/energyconv.exe ]; then
    echo "demo: the energyconv tool is not built yet; everything else was built." >&2
    exit 1
fi
