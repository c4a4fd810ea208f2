#!/usr/bin/perl
# Gives a PE image the time stamp SECONDS (SOURCE_DATE_EPOCH, in place of the link's time) and
# the checksum that goes with its bytes then, so that the same sources link to the same bytes
# whenever and wherever they are built.
#
# Usage: scripts/pe_stamp.pl IMAGE SECONDS
use strict;
use warnings;

@ARGV == 2 && $ARGV[1] =~ /^[0-9]+$/ && $ARGV[1] < 2**32
    or die "usage: scripts/pe_stamp.pl IMAGE SECONDS (a whole number below 2^32)\n";
my ($path, $seconds) = @ARGV;
open(my $in, "<:raw", $path) or die "pe_stamp: $path: $!\n";
my $image = do { local $/; <$in> };
close($in);

length($image) >= 64 && substr($image, 0, 2) eq "MZ" or die "pe_stamp: $path is no PE image\n";
my $pe = unpack("V", substr($image, 60, 4));
$pe + 24 + 68 <= length($image) && substr($image, $pe, 4) eq "PE\0\0"
    or die "pe_stamp: $path has no PE header\n";
# The COFF header's TimeDateStamp, and the optional header's CheckSum (at 64 in both PE32 and
# PE32+).
substr($image, $pe + 8, 4) = pack("V", $seconds);
my $checksum_at = $pe + 24 + 64;
substr($image, $checksum_at, 4) = pack("V", 0);

# The checksum of the image loader: the 16-bit words summed with the carry folded back in,
# the checksum field as 0, then the file's length added.
$image .= "\0" if length($image) % 2;
my $sum = 0;
for my $word (unpack("v*", $image)) {
    $sum += $word;
    $sum = ($sum & 0xFFFF) + ($sum >> 16);
}
$sum = ($sum & 0xFFFF) + ($sum >> 16);
chop($image) if length($image) != -s $path;
substr($image, $checksum_at, 4) = pack("V", $sum + length($image));

open(my $out, ">:raw", $path) or die "pe_stamp: $path: $!\n";
print $out $image;
close($out) or die "pe_stamp: $path: $!\n";
