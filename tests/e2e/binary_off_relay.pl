#!/usr/bin/perl
# Between the terminal and a telnet server, for a line without BINARY either
# way: once the server has said WONT BINARY (inetutils telnetd says it after
# the logon), the terminal is told DONT BINARY as well. What each side sent
# is appended to FROM_BOARD and FROM_TERMINAL. One connection at a time.
#
#   binary_off_relay.pl LISTEN_PORT SERVER_PORT FROM_BOARD FROM_TERMINAL
use strict;
use warnings;
use IO::Select;
use IO::Socket::INET;

my ($listen_port, $server_port, $board_log, $terminal_log) = @ARGV;
my $listener = IO::Socket::INET->new(LocalAddr => "127.0.0.1:$listen_port", Listen => 5, ReuseAddr => 1)
  or die "cannot listen on $listen_port: $!\n";

sub put {
  my ($to, $bytes) = @_;
  while (length $bytes) {
    my $n = syswrite($to, $bytes);
    return 0 unless defined $n;
    substr($bytes, 0, $n) = '';
  }
  return 1;
}

sub append {
  my ($file, $bytes) = @_;
  open(my $f, '>>:raw', $file) or die "cannot write $file: $!\n";
  print $f $bytes;
  close $f;
}

while (my $terminal = $listener->accept) {
  my $board = IO::Socket::INET->new("127.0.0.1:$server_port") or die "cannot reach the server: $!\n";
  my $both = IO::Select->new($terminal, $board);
  my ($told, $tail) = (0, '');
  RELAY: while (1) {
    for my $from ($both->can_read) {
      my $n = sysread($from, my $bytes, 65536);
      last RELAY unless $n;
      if ($from == $board) {
        append($board_log, $bytes);
        last RELAY unless put($terminal, $bytes);
        next if $told;
        # The server's WONT BINARY may come split over reads.
        my $seen = $tail . $bytes;
        if (index($seen, "\xff\xfc\x00") >= 0) {
          last RELAY unless put($terminal, "\xff\xfe\x00");
          $told = 1;
        }
        $tail = substr($seen, -2);
      } else {
        append($terminal_log, $bytes);
        last RELAY unless put($board, $bytes);
      }
    }
  }
  close $terminal;
  close $board;
}
