// The least a program can do to start on a terminal: load the C library,
// write one line and wait. The start-up row measures it beside dorvane and
// picocom, so that what each does of its own shows apart from the start
// that every program pays.
#include <unistd.h>

int main() {
  static const char kLine[] = "Terminal ready\r\n";
  if (write(STDOUT_FILENO, kLine, sizeof kLine - 1) < 0) return 1;
  pause();
}
