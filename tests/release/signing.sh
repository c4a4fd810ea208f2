#!/bin/sh
# The release signed with a throwaway certificate that openssl makes for this test alone (no
# key lives in the tree): osslsigncode verifies the zip's exe and the MSI against it, and
# refuses the exe once a byte of it has changed. Without a certificate the release says it is
# unsigned and its exe carries no signature; half a signing setup is refused.
#
# Usage: signing.sh PACK BUILD_DIR WORK
set -eu
pack=$1
build=$2
work=$3
for tool in openssl osslsigncode unzip; do
    command -v "$tool" >/dev/null 2>&1 ||
        { echo "$tool not found (scripts/setup.sh installs it)" >&2; exit 1; }
done
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
    printf 'FAILED: %s\n' "$*" >&2
    failures=$((failures + 1))
}
export SOURCE_DATE_EPOCH=1700000000

# The certificate: self-signed, for code signing, a day long; its password in a file.
openssl rand -hex 16 >"$work/password.txt"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 1 \
    -subj "/CN=energyconv test signer" -addext "extendedKeyUsage=codeSigning" 2>"$work/openssl.log"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.p12" \
    -passout "file:$work/password.txt" 2>>"$work/openssl.log"
rm -f "$work/key.pem"

verify() {
    osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify.log" 2>&1
}

"$pack" "$build" "$work/signed" --pkcs12 "$work/signer.p12" --password-file "$work/password.txt" \
    >"$work/signed.log" 2>&1 || fail "the signed pack failed: $(cat "$work/signed.log")"
grep -q "pack: the exe and the MSI are signed" "$work/signed.log" ||
    fail "the signed pack did not say so: $(cat "$work/signed.log")"
(cd "$work/signed" && unzip -q ./*.zip)
exe="$work/signed/energyconv/bin/energyconv.exe"
verify "$exe" || fail "the zip's exe does not verify: $(cat "$work/verify.log")"
verify "$work/signed/"*.msi || fail "the MSI does not verify: $(cat "$work/verify.log")"
(cd "$work/signed" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not match the signed files"

# One byte of the code changed (a byte of the first section, 0x400 into the file).
cp "$exe" "$work/changed.exe"
byte=$(od -An -tu1 -j 1024 -N 1 "$work/changed.exe" | tr -d ' ')
printf "\\$(printf '%03o' $(((byte + 1) % 256)))" |
    dd of="$work/changed.exe" bs=1 seek=1024 conv=notrunc status=none
cmp -s "$exe" "$work/changed.exe" && fail "the byte was not changed"
verify "$work/changed.exe" && fail "an exe with a changed byte verifies"

# The same through the variables, the password file alone wrong: refused.
printf 'not the password\n' >"$work/wrong.txt"
ENERGYCONV_SIGN_PKCS12="$work/signer.p12" ENERGYCONV_SIGN_PASSWORD_FILE="$work/wrong.txt" \
    "$pack" "$build" "$work/wrong" >"$work/wrong.log" 2>&1 &&
    fail "a wrong password signed: $(cat "$work/wrong.log")"

"$pack" "$build" "$work/unsigned" >"$work/unsigned.log" 2>&1 ||
    fail "the unsigned pack failed: $(cat "$work/unsigned.log")"
grep -q "pack: unsigned: no code-signing certificate given" "$work/unsigned.log" ||
    fail "the unsigned pack did not say so: $(cat "$work/unsigned.log")"
(cd "$work/unsigned" && unzip -q ./*.zip)
verify "$work/unsigned/energyconv/bin/energyconv.exe" && fail "the unsigned exe verifies"

# Half a setup never packs unsigned in silence.
status=0
ENERGYCONV_SIGN_PKCS12="$work/signer.p12" "$pack" "$build" "$work/half" >"$work/half.log" 2>&1 ||
    status=$?
[ "$status" -eq 2 ] && grep -q "signing needs both" "$work/half.log" ||
    fail "a PKCS#12 file without a password file: exit $status: $(cat "$work/half.log")"
[ ! -e "$work/half" ] || fail "a refused signing setup wrote $work/half"

[ "$failures" -eq 0 ] || exit 1
echo "the signed release verifies, a changed byte does not, and an unsigned one says so"
