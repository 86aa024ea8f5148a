// The far side of a line that floods and never reads: opens a pseudo-terminal,
// prints its slave's path on one line, then writes TEXT over and over and
// reads nothing, so whatever the terminal sends piles up until the line
// takes no more. Ends when the terminal has closed the line.
//   line_flood TEXT
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "far_side.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: line_flood TEXT\n");
    return 2;
  }
  int master = OpenFarSide();
  if (master < 0) return 1;
  std::string flood;
  while (flood.size() < 4096) flood += argv[1];
  bool opened = false;
  for (;;) {
    pollfd p{master, POLLOUT, 0};
    poll(&p, 1, 1000);
    if (p.revents & POLLHUP) {
      if (opened) return 0;  // the terminal has closed the line
      poll(nullptr, 0, 50);  // not opened yet: look again soon
      continue;
    }
    opened = true;
    if (!(p.revents & POLLOUT)) continue;
    if (write(master, flood.data(), flood.size()) < 0 && errno == EIO) return 0;
  }
}
