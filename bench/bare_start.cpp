// The least a program can do to start on a terminal: load the C library,
// write one line and wait. The start-up row measures it beside dorvane and
// picocom, so that what each does of its own shows apart from the start
// that every program pays.
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "--help") == 0) {
    static const char kUsage[] = "usage: bare_start\n  writes one line and waits: the start every program pays\n";
    return write(STDOUT_FILENO, kUsage, sizeof kUsage - 1) < 0;
  }
  static const char kLine[] = "Terminal ready\r\n";
  if (write(STDOUT_FILENO, kLine, sizeof kLine - 1) < 0) return 1;
  pause();
}
