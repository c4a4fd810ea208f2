#!/bin/sh
# Packs a built tree into the release: energyconv-<version>-win64.zip (the installation of the
# tool and archive components in one folder energyconv), energyconv-<version>-x64.msi (from the
# same exe) and SHA256SUMS, all in OUT_DIR. scripts/package.sh builds and then runs this.
#
# Usage: scripts/pack.sh BUILD_DIR OUT_DIR [--pkcs12 FILE --password-file FILE [--timestamp-url URL]]
#   The options, or ENERGYCONV_SIGN_PKCS12, ENERGYCONV_SIGN_PASSWORD_FILE and
#   ENERGYCONV_SIGN_TIMESTAMP_URL, sign the exe (before it is packed) and the MSI with the
#   code-signing certificate and key of the PKCS#12 file, whose password is the first line of
#   the password file; the time-stamping server countersigns, so that the signature outlives
#   the certificate. Without a certificate the release is unsigned, and says so.
#
# The same commit gives the same bytes in any clone, at any time: every time stamp (the exe's
# PE header, the zip's entries, the MSI's) is SOURCE_DATE_EPOCH, by default the commit's time;
# the zip's entries go in one order, without owners or modes. A signature is made anew each time, so
# only unsigned releases are alike byte for byte.
set -eu
usage="usage: scripts/pack.sh BUILD_DIR OUT_DIR [--pkcs12 FILE --password-file FILE [--timestamp-url URL]]"
[ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
build=$(realpath "$1")
out=$(realpath -m "$2")
shift 2
pkcs12=${ENERGYCONV_SIGN_PKCS12:-}
password_file=${ENERGYCONV_SIGN_PASSWORD_FILE:-}
timestamp_url=${ENERGYCONV_SIGN_TIMESTAMP_URL:-}
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
    case $1 in
    --pkcs12) pkcs12=$2 ;;
    --password-file) password_file=$2 ;;
    --timestamp-url) timestamp_url=$2 ;;
    *) echo "$usage" >&2; exit 2 ;;
    esac
    shift 2
done
if [ -n "$pkcs12" ] || [ -n "$password_file" ] || [ -n "$timestamp_url" ]; then
    if [ -z "$pkcs12" ] || [ -z "$password_file" ]; then
        echo "pack: signing needs both a PKCS#12 file and a password file" >&2
        exit 2
    fi
    for file in "$pkcs12" "$password_file"; do
        [ -r "$file" ] || { echo "pack: cannot read $file" >&2; exit 2; }
    done
fi
source_dir=$(dirname "$(realpath "$0")")/..
if ! perl -MIO::Compress::Zip -e 1 2>/dev/null; then
    echo "pack: perl with IO::Compress::Zip not found (scripts/setup.sh release installs it)" >&2
    exit 1
fi
for tool in wixl msibuild sha256sum; do
    command -v "$tool" >/dev/null 2>&1 ||
        { echo "pack: $tool not found (scripts/setup.sh release installs it)" >&2; exit 1; }
done
if [ -n "$pkcs12" ] && ! command -v osslsigncode >/dev/null 2>&1; then
    echo "pack: osslsigncode not found (scripts/setup.sh release installs it)" >&2
    exit 1
fi

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || true)
    if [ -z "$SOURCE_DATE_EPOCH" ]; then
        echo "pack: no commit to take the time from: set SOURCE_DATE_EPOCH" >&2
        exit 1
    fi
fi
export SOURCE_DATE_EPOCH

name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$name" ] && [ -n "$version" ] || { echo "pack: $build is no configured tree" >&2; exit 1; }
zip=$name.zip
msi=energyconv-$version-x64.msi

# Nothing of an earlier release stays to pass for this one: the three files are made in a
# folder of their own and moved into OUT_DIR only once all of them are there.
mkdir -p "$out"
rm -f "$out/$zip" "$out/$msi" "$out/SHA256SUMS"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# The installation strips the exe, and binutils' strip writes SOURCE_DATE_EPOCH as the PE
# header's time stamp and the checksum that goes with it.
for component in tool archive; do
    cmake --install "$build" --component "$component" --prefix "$stage/energyconv" >/dev/null
done
exe=$stage/energyconv/bin/energyconv.exe

# Signs the file $1 into $2.
sign() {
    signed_file=$1
    set -- -pkcs12 "$pkcs12" -readpass "$password_file" -h sha256 -n energyconv -in "$1" -out "$2"
    [ -n "$timestamp_url" ] && set -- "$@" -ts "$timestamp_url"
    osslsigncode sign "$@" >"$stage/sign.log" 2>&1 || {
        cat "$stage/sign.log" >&2
        echo "pack: osslsigncode could not sign $signed_file" >&2
        exit 1
    }
}
if [ -n "$pkcs12" ]; then
    sign "$exe" "$stage/signed.exe"
    mv "$stage/signed.exe" "$exe"
fi

mkdir "$stage/out"
(cd "$stage" && find energyconv -type f | LC_ALL=C sort >"$stage/members.txt" &&
    perl "$source_dir/scripts/release_zip.pl" "$stage/out/$zip" "$SOURCE_DATE_EPOCH" "$stage/members.txt")

"$source_dir/installer/build-msi.sh" "$exe" "$version" "$stage/$msi"
if [ -n "$pkcs12" ]; then
    sign "$stage/$msi" "$stage/out/$msi"
else
    mv "$stage/$msi" "$stage/out/$msi"
fi
(cd "$stage/out" && sha256sum "$zip" "$msi" >SHA256SUMS)
mv "$stage/out/$zip" "$stage/out/$msi" "$stage/out/SHA256SUMS" "$out/"

if [ -n "$pkcs12" ]; then
    echo "pack: the exe and the MSI are signed with $pkcs12$([ -n "$timestamp_url" ] && echo ", time-stamped by $timestamp_url")"
else
    echo "pack: unsigned: no code-signing certificate given (--pkcs12 and --password-file, or ENERGYCONV_SIGN_PKCS12 and ENERGYCONV_SIGN_PASSWORD_FILE)"
fi
echo "pack: $out/$zip holds:"
sed 's/^/    /' "$stage/members.txt"
echo "pack: $out/$msi"
echo "pack: $out/SHA256SUMS"
