/*
 * Takes the program from a bare console to an open serial link, each step leaving its result in
 * the Session for the next. The console must pass the ANSI probe before the coloured screens are
 * drawn, and the command line must be split before the configuration is read. A failed probe or an
 * incomplete command line ends the process with code 1. Run-time errors and the exit key thrown on
 * the way are caught in one place and passed to their handlers.
 */
#include "startup/start_up.h"

#include "platform/base/run_time_error.h"
#include "startup/configuration.h"
#include "startup/error_handler.h"
#include "startup/serial_channel.h"

namespace dorvane {
namespace {

[[noreturn]] void AnsiFailureScreen(Session& s) {
  s.p.console.clear_screen();
  s.WriteLine("On-Line Dorvane: HALYX v0.60");
  s.WriteLine("\r");
  s.WriteLine("ANSI was not detected, but is required to run this version of HALYX. Make sure");
  s.WriteLine("you have an ANSI driver loaded. For more information read the documentation.");
  s.WriteLine("\r");
  s.WriteLine("Returning you to DOS");
  s.p.close_all();
  s.p.console.cursor_to(13, 1);
  s.p.process->end(1);
}

[[noreturn]] void UsageScreen(Session& s) {
  const Text& E = s.EscPrefix;
  s.Write(E + "4;2H");
  s.WriteLine(E + "1;37;40mCommand line Parameters are needed for this program to work:");
  s.Write(E + "6;15H");
  s.WriteLine(E + "0;37;40mDORVANE COM_PORT BAUD_RATE DRIVE:PATH\\CFGNAME");
  s.Write(E + "8;2H");
  s.Write(E + "1;37;40mYou typed:");
  s.Write(E + "8;15H");
  s.WriteLine(E + "0;37;40m" + "DORVANE " + s.p.process->command_tail());
  s.WriteLine(E + "10;1HReturning you to DOS");
  s.p.close_all();
  s.p.console.cursor_to(15, 1);
  s.p.process->end(1);
}

void StartUpInOrder(Session& s) {
  Console& console = s.p.console;
  s.console_channel = s.p.channels.free_channel();
  s.EscPrefix = Text("\x1b") + "[";
  s.FilesInUse[1] = "CONS:";
  s.TitleBar = BuildTitleBar(s.EscPrefix);
  console.setup();
  console.clear_screen();
  s.p.channels.attach(s.console_channel, std::make_unique<Channel>());  // "CONS:"
  // An ANSI driver swallows the bare sequence start; a teletype shows ESC.
  s.Write(s.EscPrefix);
  // The screen was cleared just before the probe, so a blank at row 1, column 1 means the sequence
  // start was not printed.
  if (console.screen_char(1, 1) != ' ') AnsiFailureScreen(s);
  // Completes the sequence the probe began; without these bytes the driver would take the next
  // text as part of it.
  s.WriteLine("0;37;40m");
  s.Write(s.EscPrefix + "2J");
  s.WriteLine(s.EscPrefix + "1;37;40m" + s.TitleBar);
  s.WriteLine(s.EscPrefix + "0;37;40m");
  SplitCommandLine(s);
  if (s.CommandLineIncomplete == 1) UsageScreen(s);
  LoadConfiguration(s);
  OpenSerialLink(s);
}

}  // namespace

// The colour sequences take no columns, so the width is 1 + 24 + 28 + 26 + 1 = 80.
Text BuildTitleBar(const Text& E) {
  return E + "1;37;44m" + chr(221) + repeat_char(24, ' ') + "On-Line Dorvane: HALYX v0.60" + repeat_char(26, ' ') + E +
         "1;30;44m" + chr(222);
}

// "2 9600 MY.CFG" gives port "2", baud rate "9600" and file "MY.CFG"; without the third word the
// file is DORVANE.CFG. A single word has no blank, so it sets CommandLineIncomplete and lands in
// BaudRateText, with ComPortText left as it was.
void SplitCommandLine(Session& s) {
  s.CommandLineIncomplete = 0;
  Text T = ltrim(rtrim(s.p.process->command_tail()));
  if (T.empty()) s.CommandLineIncomplete = 1;
  long P = find(1, T, " ");
  if (P == 0) s.CommandLineIncomplete = 1;
  if (P > 0) {
    s.ComPortText = left(T, P - 1);
    T = ltrim(rtrim(mid(T, P + 1)));
  }
  P = find(1, T, " ");
  if (P == 0) {
    s.BaudRateText = T;
    s.ConfigFileName = "DORVANE.CFG";
  } else {
    s.BaudRateText = left(T, P - 1);
    s.ConfigFileName = mid(T, P + 1);
  }
}

void StartUpSteps(Session& s) {
  try {
    StartUpInOrder(s);
  } catch (const RunTimeError& e) {
    ErrorHandler(s, e.number(), e.cause());
  } catch (const ExitKeyPressed&) {
    ExitSequence(s);  // Alt-X while a board was being connected
  }
}

}  // namespace dorvane
