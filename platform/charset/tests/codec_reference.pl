#!/usr/bin/perl
# Writes what Perl's Encode makes of every BMP code point and of the page's byte sequences, in
# the lines of codec_reference.py (which says what they mean).
use strict;
use warnings;
use Encode ();

die "usage: codec_reference.pl ENCODING\n" unless @ARGV == 1;
my $enc = Encode::find_encoding($ARGV[0]) or die "Encode has no $ARGV[0]\n";
my @out;
for my $cp (0 .. 0xFFFF) {
    next if $cp >= 0xD800 && $cp <= 0xDFFF;
    my $bytes = eval { $enc->encode(my $copy = chr $cp, Encode::FB_CROAK) };
    next unless defined $bytes && length $bytes;
    push @out, sprintf 'E %04X %s', $cp, uc unpack 'H*', $bytes;
}
my $decode = sub {
    my $text = eval { $enc->decode(my $copy = $_[0], Encode::FB_CROAK) };
    return defined $text && length $text ? $text : undef;
};
for my $lead (0 .. 255) {
    my $text = $decode->(chr $lead);
    if (defined $text) {
        push @out, sprintf 'D %02X %s', $lead, join ' ', map { sprintf '%04X', ord } split //, $text;
        next;
    }
    for my $trail (0 .. 255) {
        my $pair = chr($lead) . chr($trail);
        my $two = $decode->($pair);
        push @out, sprintf 'D %s %s', uc unpack('H*', $pair),
            join ' ', map { sprintf '%04X', ord } split //, $two if defined $two;
    }
}
print join("\n", @out), "\n";
