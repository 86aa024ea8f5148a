/*
 * Works out which configuration file to edit, runs the setup screen on it and then either hands
 * over to dorvane or reports how it ended. Requests that AnswerInfoRequest answers end the run
 * before the terminal is taken. Otherwise the tail is parsed into a SetupStart, whose path goes to
 * RunSetup and whose command line goes back to dorvane.
 */
#include "tools/zaxset/zaxset_command.h"

#include <optional>

#include "platform/dos/process.h"
#include "startup/program_info.h"
#include "tools/zaxset/zaxset_host.h"
#include "tools/zaxset/zaxset_setup.h"

namespace dorvane {
namespace {

constexpr const char* kDefaultConfig = "DORVANE.CFG";

constexpr const char* kUsage =
    "Usage: zaxset [FILE]\n"
    "Shows and changes dorvane's configuration FILE (default DORVANE.CFG), creating\n"
    "it when there is none. F10 saves, Esc leaves without saving; the file keeps its\n"
    "own line ends (CR LF, CR or LF) and every line it does not change. F2 writes as\n"
    "YES every \"YES ;\", \"yes\" or \"Y\" that dorvane would read as NO (it counts only\n"
    "YES right before the \";\"). F3 shows the macros of Shift-, Ctrl- and Alt-F1..F10\n"
    "in DORVANE.MAC beside FILE: Enter changes one, Del takes it away, F10 saves the\n"
    "macro file, Esc leaves it unsaved.\n"
    "\n"
    "dorvane's F6 key starts it as zaxset ::COMMAND-LINE (dorvane's own port, speed\n"
    "and configuration file); leaving it returns to dorvane. Started by hand that\n"
    "way, it starts dorvane with that command line when it ends.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "See zaxset(1).\n";

// As dorvane splits its command line: port, speed, then everything after
// the first blank behind the speed.
Text ConfigFileNameOf(const Text& command_line) {
  // Positions count from 1 and 0 means no blank. "2 9600 my.cfg" has its first blank at 2, leaving
  // "9600 my.cfg"; the next is at 5, leaving "my.cfg". Only two words are cut off, so a file name
  // may itself hold blanks.
  Text t = ltrim(rtrim(command_line));
  long blank = find(1, t, " ");
  if (blank == 0) return kDefaultConfig;
  t = ltrim(rtrim(mid(t, blank + 1)));
  blank = find(1, t, " ");
  return blank == 0 ? Text(kDefaultConfig) : mid(t, blank + 1);
}

}  // namespace

SetupStart ParseSetupCommandLine(const Text& tail) {
  SetupStart start;
  // The command line is kept whole beside the path taken from it, because dorvane needs the port
  // and speed again.
  if (tail.rfind("::", 0) == 0) {
    start.from_dorvane = true;
    start.dorvane_command_line = ltrim(rtrim(tail.substr(2)));
    start.config_path = ConfigFileNameOf(start.dorvane_command_line);
    return start;
  }
  start.config_path = tail.empty() ? Text(kDefaultConfig) : tail;
  return start;
}

int ZaxsetMain(int argc, char** argv) {
  if (std::optional<int> answered = AnswerInfoRequest(argc, argv, "zaxset", kUsage)) return *answered;
  RecordedDorvaneArguments();  // whether dorvane started us, settled while it is still our parent
  Text tail = SystemProcess(argc, argv).command_tail();
  SetupStart start = ParseSetupCommandLine(tail);
  return RunToolOnTerminal(argc, argv, "zaxset", [&](Session& s) {
    SetupEnd end = RunSetup(s, start.config_path);
    // The hand-over has to follow RunSetup, which is where the file is saved or left.
    if (start.from_dorvane) s.p.process->return_to_dorvane(start.dorvane_command_line);
    // The text is cut to 79 columns, so the last column of an 80-column row stays free and the
    // cursor cannot wrap.
    s.Write(At(s, 24, 1) + s.EscPrefix + "0;37;40m" +
            Fit(end == SetupEnd::Saved ? start.config_path + " holds the values shown." : "Nothing was saved.", 79));
  });
}

}  // namespace dorvane
