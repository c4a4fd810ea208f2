#!/bin/sh
# The release: installs what the tool and the release need when it is missing, builds the tool
# (or reuses the build) and packs it into build/: energyconv-<version>-win64.zip (the stripped
# energyconv.exe, the administrator's guide as README.md and the batch files that register
# and unregister its event source, in a folder energyconv), energyconv-<version>-x64.msi and
# SHA256SUMS. JOBS sets the number of build jobs (default: one per core).
#
# Usage: scripts/package.sh [--pkcs12 FILE --password-file FILE [--timestamp-url URL]]
#   signs the exe and the MSI (scripts/pack.sh says how, and names the variables that do the
#   same); without a certificate the release is unsigned, and says so.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh release
scripts/build.sh tool
exec scripts/pack.sh build/mingw build "$@"
