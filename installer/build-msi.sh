#!/bin/sh
# Builds the Windows Installer package from installer/energyconv.wxs with wixl, as alike from
# one build to the next as wixl allows: the same exe, version and SOURCE_DATE_EPOCH give the
# same bytes.
#
# Usage: installer/build-msi.sh EXE VERSION OUTPUT
#   SOURCE_DATE_EPOCH (seconds since 1970) dates the exe in the package's cabinet and the
#   package itself (default: now).
#
# What wixl does not make reproducible by itself, and what is done about it:
# - the product code, which wixl would draw at random for Id="*": derived from the version, so
#   the same for one version and new with each, as a major upgrade needs;
# - the package code (the summary's revision number), which wixl always draws at random:
#   derived from the exe, the version, the WiX source and this script, so that two packages
#   differ in it whenever they differ at all;
# - the summary's creation and last-saved times, which wixl takes from the clock: set to
#   SOURCE_DATE_EPOCH;
# - the cabinet's date of the exe, the file's own modification time: set to SOURCE_DATE_EPOCH.
set -eu
if [ $# -ne 3 ]; then
    echo "usage: installer/build-msi.sh EXE VERSION OUTPUT" >&2
    exit 2
fi
exe=$1
version=$2
output=$3
source=$(dirname "$0")/energyconv.wxs
epoch=${SOURCE_DATE_EPOCH:-$(date +%s)}
case $epoch in
'' | *[!0-9]*)
    echo "build-msi: SOURCE_DATE_EPOCH must be a whole number of seconds, not '$epoch'" >&2
    exit 2
    ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# wixl takes a file's source relative to the WiX source, so both go into the work folder.
cp "$exe" "$work/energyconv.exe"
cp "$source" "$work/energyconv.wxs"
touch -d "@$epoch" "$work/energyconv.exe"

# A GUID from the first 32 hex digits of a SHA-256, upper case.
guid() {
    printf '%s' "$1" | sha256sum | cut -c1-32 | tr 'a-f' 'A-F' |
        sed 's/^\(.\{8\}\)\(.\{4\}\)\(.\{4\}\)\(.\{4\}\)\(.\{12\}\)$/\1-\2-\3-\4-\5/'
}
product_code=$(guid "energyconv product $version")
package_code=$(guid "energyconv package $version $(cat "$exe" "$source" "$0" | sha256sum | cut -c1-64)")

before=$(date +%s)
(cd "$work" && wixl -a x64 -D "Version=$version" -D "ProductCode=$product_code" \
    -D Exe=energyconv.exe -o package.msi energyconv.wxs)
after=$(date +%s)

# EventMessageFile as a REG_EXPAND_SZ, RUNNERS handed on to the installer's own process in
# every kind of install, and the package code.
msibuild "$work/package.msi" \
    -q "UPDATE Registry SET Value = '#%[#EnergyconvExe]' WHERE Name = 'EventMessageFile'" \
    -q "UPDATE Property SET Value = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;RUNNERS' WHERE Property = 'SecureCustomProperties'"
msibuild "$work/package.msi" -s energyconv energyconv "x64;1033" "{$package_code}"

# The summary's two times are FILETIMEs (100 ns since 1601) of whole seconds of the clock while
# wixl ran, each stored after its type, VT_FILETIME (64): every such value of those seconds
# becomes SOURCE_DATE_EPOCH's.
perl -e '
    my ($path, $from, $to, $epoch) = @ARGV;
    sub filetime { pack("Q<", ($_[0] + 11644473600) * 10000000) }
    open(my $in, "<:raw", $path) or die "$path: $!";
    local $/;
    my $bytes = <$in>;
    close($in);
    my $count = 0;
    for my $second ($from .. $to) {
        my $old = "\x40\0\0\0" . filetime($second);
        my $new = "\x40\0\0\0" . filetime($epoch);
        $count += ($bytes =~ s/\Q$old\E/$new/g);
    }
    $count == 2 or die "build-msi: found $count summary times of the build, not 2\n";
    open(my $out, ">:raw", $path) or die "$path: $!";
    print $out $bytes;
    close($out) or die "$path: $!";
' "$work/package.msi" "$before" "$after" "$epoch"

mv "$work/package.msi" "$output"
