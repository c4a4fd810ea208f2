#!/bin/sh
# Installs what is missing, configures the mingw preset and builds everything.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$(nproc)"
