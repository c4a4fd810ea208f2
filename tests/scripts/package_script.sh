#!/bin/sh
# scripts/pack.sh reports success only with the whole release written: when a step fails it
# exits non-zero, and no zip, MSI or SHA256SUMS (of this run or of an earlier one) is left in
# the output folder to pass for a release. Each case puts a failing stand-in for one tool
# first on PATH; the output folder's name holds a blank and a non-ASCII letter.
#
# Usage: package_script.sh PACK BUILD_DIR WORK
set -eu
pack=$1
build=$2
work=$3
rm -rf "$work"
mkdir -p "$work/bin"
out="$work/release ü"
printf 'not a certificate\n' >"$work/signer.p12"
printf 'password\n' >"$work/password.txt"
export SOURCE_DATE_EPOCH=1700000000

failures=0
# Each case: the tool that fails, and whether the run signs.
while read -r tool signs; do
    rm -f "$work/bin/"*
    printf '#!/bin/sh\necho "%s: stand-in failure" >&2\nexit 1\n' "$tool" >"$work/bin/$tool"
    chmod +x "$work/bin/$tool"
    mkdir -p "$out"
    for file in energyconv-1.0.0-win64.zip energyconv-1.0.0-x64.msi SHA256SUMS; do
        echo earlier >"$out/$file"
    done
    set --
    [ "$signs" = signs ] && set -- --pkcs12 "$work/signer.p12" --password-file "$work/password.txt"
    status=0
    PATH="$work/bin:$PATH" "$pack" "$build" "$out" "$@" >"$work/out" 2>&1 || status=$?
    left=$(find "$out" -type f | sort)
    if [ "$status" -eq 0 ] || [ -n "$left" ]; then
        printf '%s failing (%s): pack.sh exit status %s, left: %s; said:\n%s\n' "$tool" "$signs" \
            "$status" "$left" "$(cat "$work/out")" >&2
        failures=$((failures + 1))
    fi
done <<'CASES'
wixl unsigned
msibuild unsigned
osslsigncode signs
sha256sum unsigned
CASES

[ "$failures" -eq 0 ] || exit 1
echo "pack.sh failed and left no release whenever a step failed"
