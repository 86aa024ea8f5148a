// The far side of a slow line: opens a pseudo-terminal, prints its slave's
// path on one line, then copies what the terminal sends to standard output,
// taking at most RATE bytes a second, so that the terminal's writes wait
// for room. Ends when the terminal has closed the line.
//   slow_line RATE
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "far_side.h"

int main(int argc, char** argv) {
  const long rate = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (rate <= 0) {
    std::fprintf(stderr, "usage: slow_line BYTES_PER_SECOND\n");
    return 2;
  }
  int master = OpenFarSide();
  if (master < 0) return 1;
  // A piece every 20 ms: the rate, in pieces small enough that the line
  // stays full between them.
  constexpr int kPieceMs = 20;
  std::string piece(static_cast<size_t>(std::max(1L, rate * kPieceMs / 1000)), '\0');
  bool opened = false;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, 1000);
    if ((p.revents & POLLHUP) && !(p.revents & POLLIN)) {
      if (opened) return 0;  // the terminal has closed the line
      poll(nullptr, 0, 50);  // not opened yet: look again soon
      continue;
    }
    if (!(p.revents & POLLIN)) continue;
    opened = true;
    const ssize_t got = read(master, piece.data(), piece.size());
    if (got < 0 && errno == EIO) return 0;
    if (got > 0 && fwrite(piece.data(), 1, static_cast<size_t>(got), stdout) != static_cast<size_t>(got)) return 1;
    std::fflush(stdout);
    poll(nullptr, 0, kPieceMs);
  }
}
