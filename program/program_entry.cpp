// The real terminal: StartUp on the user's terminal.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "program/program_entry.h"

#include "platform/dos/process.h"
#include "platform/links/ssh_address.h"
#include "platform/links/telnet_address.h"
#include "program/book_screen.h"
#include "program/login_at_start.h"
#include "program/run_loop.h"
#include "startup/command_options.h"
#include "startup/host_program.h"
#include "startup/program_info.h"
#include "startup/start_up.h"
#include "terminal/macro_player.h"
#include "terminal/main_loop.h"
#include "terminal/menus.h"

namespace dorvane {

void StartUp(Session& s, const LoginPlan* login) {
  StartUpSteps(s);
  // The menus are text built from TitleBar; nothing before the loop shows them.
  BuildMenus(s);
  LoadMacros(s);
  if (!login) RunMainLoop(s, true);
  ShowStartScreen(s);
  Text told = PlayLogin(s, *login);
  if (!told.empty()) s.WriteLine("\r\n" + s.EscPrefix + "1;37;40m" + told + s.EscPrefix + "0;37;40m");
  RunMainLoop(s, false);
}

namespace {

// The password a call from the book hands over: one line on fd, which is
// then closed. "" when none came.
Text ReadPassword(int fd) {
  Text line;
  char c;
  for (;;) {
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    line += c;
  }
  close(fd);
  return line;
}

// The text log's line before a session: when, and the board as typed.
std::string SessionHeading(const std::string& board) {
  char when[32] = "";
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  return std::string("-- dorvane session ") + when + ", board " + board + " --";
}

// The plan --dial and its companions make.
DialPlan PlanFor(const CommandOptions& o) {
  DialPlan plan;
  if (o.modem_init) plan.init = *o.modem_init;
  plan.number = o.dial;
  if (o.redials >= 0) plan.redials = o.redials;
  if (o.redial_delay_seconds >= 0) plan.redial_delay = std::chrono::seconds(o.redial_delay_seconds);
  return plan;
}

// A board on the network has no modem to dial.
bool NamesANetworkBoard(const char* port) {
  return ParseSshAddress(port).has_value() || ParseTelnetAddress(port).has_value();
}

}  // namespace

int DorvaneMain(int argc, char** argv) {
  CommandOptions options = ParseCommandOptions(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "dorvane: %s (dorvane --help lists the options)\n", options.error.c_str());
    return 2;
  }
  if (options.help) return PrintUsage(DorvaneUsage());
  if (options.version) return PrintVersion("dorvane");
  if (options.book || !options.board.empty() || !options.import_path.empty()) return BookMain(argc, argv, options);
  std::optional<LoginPlan> login;
  if (!options.login_script.empty())
    login = LoadLoginPlan(options.login_script, options.password_fd >= 0 ? ReadPassword(options.password_fd) : "");
  const char* port = options.first_operand < argc ? argv[options.first_operand] : "";
  if (options.asks_for_modem() && NamesANetworkBoard(port)) {
    std::fprintf(stderr, "dorvane: --dial is for a modem on a serial line; %s is a board on the network\n", port);
    return 2;
  }
  const std::string board = options.board_name.empty() ? std::string(port) : options.board_name;
  HostProgram program{
      .name = "dorvane", .teletype_without_display = true, .is_dorvane = true, .first_operand = options.first_operand};
  bool logs_open = false;  // a start after a hand-over goes on in the same logs and the same call
  return RunOnHostTerminal(argc, argv, program, [&options, &logs_open, &login, &board](Session& s) {
    const bool first_start = !std::exchange(logs_open, true);
    s.DefaultSectorFileName = options.sector;
    s.BoardName = options.board_name;
    if (first_start) {
      if (!options.dial.empty()) s.Dial = PlanFor(options);
      if (!options.log_path.empty()) {
        s.p.log.open_text(options.log_path);
        s.p.log.start_text_session(SessionHeading(board));
      }
      if (!options.raw_log_path.empty()) s.p.log.open_raw(options.raw_log_path);
      if (login && !login->password.empty()) s.p.log.keep_out(login->password);
    }
    // The login is played once: a start after a hand-over finds the board logged in.
    StartUp(s, first_start && login ? &*login : nullptr);
  });
}

}  // namespace dorvane
