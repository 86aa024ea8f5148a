/*
 * Puts a full-screen tool on the user's own terminal and supplies the panel pieces its screens are
 * drawn with. RunToolOnTerminal takes over the terminal, wires screen and keyboard into a
 * Platform, prepares a Session and runs the tool's body. Once the body has started, the ways out
 * of it handled there give the terminal back before a message goes to stderr. Signal handlers
 * restore it on sudden ends. The drawing functions write nothing themselves: they return text with
 * escape sequences for the caller to send.
 */
#include "tools/zaxset_host.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "platform/host_keyboard.h"
#include "platform/host_screen.h"
#include "platform/run_time_error.h"

namespace dorvane {
namespace {

const Text kVertical = chr(179), kUpperRight = chr(191), kLowerLeft = chr(192), kHorizontal = chr(196),
           kLowerRight = chr(217), kUpperLeft = chr(218), kLeftHalf = chr(221), kRightHalf = chr(222);

// The raised signal is held back while this handler runs and strikes with its default action on
// return, so the parent process sees the true cause of death.
extern "C" void RestoreTerminalAndDie(int sig) {
  HostScreen::EmergencyRestore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void InstallSignalHandlers() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(sig, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
}

std::string SelfPath(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(argv0) : self.string();
}

}  // namespace

void PrepareToolSession(Session& s) {
  s.EscPrefix = Text("\x1b") + "[";
  s.FilesInUse[1] = "CONS:";
  const Text& E = s.EscPrefix;
  // Needs EscPrefix, set above. The bar is 80 columns wide: 1 + 24 + 28 for the text + 26 + 1.
  s.TitleBar = E + "1;37;44m" + kLeftHalf + repeat_char(24, ' ') + "On-Line Dorvane: HALYX v0.60" +
               repeat_char(26, ' ') + E + "1;30;44m" + kRightHalf;
}

int RunToolOnTerminal(int argc, char** argv, const char* tool_name, const std::function<void(Session&)>& body) {
  std::setlocale(LC_CTYPE, "");
  HostTerminalCheck check = CheckHostTerminal();
  HostScreen host;
  std::string reason = check.reason;
  if (!check.usable || !host.start(&reason)) {
    std::fprintf(stderr, "%s: needs a terminal to draw its screen (%s)\n", tool_name, reason.c_str());
    return 1;
  }
  // Declared after host, so it is destroyed first and its console does not outlive the screen it
  // points to.
  Platform p;
  p.process = std::make_unique<SystemProcess>(argc, argv);
  p.console.attach_host(&host);
  auto keyboard = std::make_unique<HostKeyboard>(STDIN_FILENO, host.wake_fd(), host.utf8());
  keyboard->add_terminfo_keys();
  p.keyboard = std::move(keyboard);
  p.console.keep_transcript(false);
  p.console.on_report([&p](std::string_view answer) { p.keyboard->inject(answer); });
  p.console.on_bell([&host] { host.bell(); });
  InstallSignalHandlers();

  auto give_back = [&] {
    p.close_all();
    p.console.refresh();
    if (host.started()) host.shutdown(p.console.display().row);
  };
  Session s(p);
  PrepareToolSession(s);
  try {
    p.console.setup();
    p.console.clear_screen();
    body(s);
    give_back();
    return 0;
  } catch (const ProgramEnd& end) {
    give_back();
    return end.exit_code;
  } catch (const HandOver& hand_over) {
    give_back();
    // A successful exec does not come back, so reaching the next line means failure.
    std::string why = ExecHandOver(hand_over.command, SelfPath(argv[0]));
    std::fprintf(stderr, "%s: %s\n", tool_name, why.c_str());
    return 127;
  } catch (const std::exception& e) {
    give_back();
    std::fprintf(stderr, "%s: internal error: %s\n", tool_name, e.what());
    return 70;
  } catch (...) {
    give_back();
    std::fprintf(stderr, "%s: internal error\n", tool_name);
    return 70;
  }
}

Text TopEdge(const Session& s) {
  const Text& E = s.EscPrefix;
  return E + "1;37;47m" + kLeftHalf + kUpperLeft + repeat_text(76, kHorizontal) + E + "0;34;47m" + kUpperRight +
         E + "1;30;47m" + kRightHalf;
}

// content has to fill exactly 76 columns, escape sequences not counted; it is neither cut nor
// padded, so a shorter row pulls the right edge inward.
Text Framed(const Session& s, const Text& content) {
  const Text& E = s.EscPrefix;
  return E + "1;37;47m" + kLeftHalf + kVertical + content + E + "0;34;47m" + kVertical + E + "1;30;47m" + kRightHalf;
}

Text BottomEdge(const Session& s) {
  const Text& E = s.EscPrefix;
  return E + "1;37;47m" + kLeftHalf + kLowerLeft + E + "0;34;47m" + repeat_text(76, kHorizontal) + kLowerRight +
         E + "1;30;47m" + kRightHalf;
}

Text BlueBar(const Session& s) {
  const Text& E = s.EscPrefix;
  return E + "1;37;44m" + kLeftHalf + repeat_char(78, ' ') + E + "1;30;44m" + kRightHalf;
}

Text PanelHeading(const Session& s, const Text& heading) {
  const Text& E = s.EscPrefix;
  Text h = Fit(heading, std::min<size_t>(heading.size(), 60));
  // An odd width puts the extra column on the right: a 15-letter heading gets 30 left and 31
  // right. The right part is cut from its end, so both outer edges show the same "-".
  size_t left_width = (76 - h.size()) / 2, right_width = 76 - h.size() - left_width;
  return Framed(s, E + "1;33;47m" + repeat_text(38, "-=").substr(0, left_width) + E + "0;31;47m" + h + E +
                       "1;33;47m" + right(repeat_text(38, "=-"), static_cast<long>(right_width)));
}

Text PanelRule(const Session& s) {
  return Framed(s, s.EscPrefix + "1;33;47m" + repeat_text(19, "-=") + repeat_text(19, "=-"));
}

Text At(const Session& s, int row, int column) {
  return s.EscPrefix + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Counts bytes, so it suits plain text; an escape sequence in it would use up width and could be
// cut in two.
Text Fit(const Text& text, size_t width) {
  Text t = text.substr(0, width);
  t.resize(width, ' ');
  return t;
}

}  // namespace dorvane
