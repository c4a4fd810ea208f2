#!/usr/bin/perl
# Writes a zip of the files listed, in the listed order, each deflated under its listed path,
# with nothing in it that tells where, when or by whom it was made: every entry dated
# SECONDS, with fixed attributes and no extra field (no owner, no other times).
#
# Usage: scripts/release_zip.pl ZIP SECONDS LIST   (LIST: one path a line, relative to the
# current folder)
use strict;
use warnings;
use IO::Compress::Zip qw(:all);

@ARGV == 3 && $ARGV[1] =~ /^[0-9]+$/ or die "usage: scripts/release_zip.pl ZIP SECONDS LIST\n";
my ($zip, $seconds, $list) = @ARGV;
# A zip's dates are local times: in UTC they read the same everywhere.
$ENV{TZ} = "UTC";
open(my $names, "<", $list) or die "release_zip: $list: $!\n";
chomp(my @members = <$names>);
close($names);
@members or die "release_zip: $list lists nothing\n";

my $out;
for my $member (@members) {
    my %entry = (Name => $member, Time => $seconds, Minimal => 1, Method => ZIP_CM_DEFLATE,
        ExtAttr => 0, TextFlag => 0, BinModeIn => 1);
    if (!$out) {
        $out = IO::Compress::Zip->new($zip, %entry) or die "release_zip: $zip: $ZipError\n";
    } else {
        $out->newStream(%entry) or die "release_zip: $zip: $ZipError\n";
    }
    open(my $in, "<:raw", $member) or die "release_zip: $member: $!\n";
    local $/;
    my $bytes = <$in>;
    close($in);
    $out->print($bytes) or die "release_zip: $zip: $ZipError\n" if length($bytes);
}
$out->close() or die "release_zip: $zip: $ZipError\n";
