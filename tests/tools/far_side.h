#pragma once
// The far side of a test line: a raw pseudo-terminal master, non-blocking,
// whose slave's path goes out on one line of standard output for the
// terminal under test to open. -1 when none can be had.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include <cstdio>

inline int OpenFarSide() {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master < 0 || grantpt(master) < 0 || unlockpt(master) < 0) return -1;
  termios t;
  tcgetattr(master, &t);
  cfmakeraw(&t);
  tcsetattr(master, TCSANOW, &t);
  std::printf("%s\n", ptsname(master));
  std::fflush(stdout);
  return master;
}
