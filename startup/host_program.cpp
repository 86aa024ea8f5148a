/*
 * Builds the platform around the user's terminal and runs body on it, turning the way body ends
 * into an exit status or another round. The display check decides between the full screen,
 * teletype output and a refusal with advice. After that body runs in a loop, each round with a new
 * Session on the same Platform; returning, ProgramEnd and other exceptions pass through give_back
 * before the process exits. Only a hand-over in dorvane itself goes round again, with the serial
 * line carried across in kept_line.
 */
#include "startup/host_program.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <utility>

#include "platform/host/host_keyboard.h"
#include "platform/host/host_screen.h"
#include "platform/host/user_terminal.h"
#include "startup/error_handler.h"
#include "startup/tool_hand_over.h"

namespace dorvane {
namespace {

// Raising the signal again under its default action lets the parent process see a death by that
// signal, not an ordinary exit.
extern "C" void RestoreAndDie(int sig) {
  UserTerminal::EmergencyRestore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void InstallSignalHandlers() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction action {};
    action.sa_handler = RestoreAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(sig, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);  // a vanished peer is a write error, not a death
}

}  // namespace

std::string SelfPath(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(argv0) : self.string();
}

int RunOnHostTerminal(int argc, char** argv, const HostProgram& program, const std::function<void(Session&)>& body) {
  Platform p;
  auto process = std::make_unique<SystemProcess>(argc, argv, program.first_operand);
  // Taken before the move: process is null afterwards, while the object lives on in p.
  SystemProcess& system = *process;
  p.process = std::move(process);

  HostScreen host;
  host.speak_as(program.name);
  HostTerminalCheck check = CheckHostTerminal();
  std::string reason = check.reason;
  if (check.usable && host.start(&reason)) {
    p.console.attach_screen(&host);
    // The log's state is read each time the status is asked for, so opening or closing a log needs
    // no update of p.call.
    host.show_status_of([&p] {
      CallStatus call = p.call;
      call.log_on = p.log.active();
      return call;
    });
    auto keyboard = std::make_unique<HostKeyboard>(STDIN_FILENO, host.wake_fd(), host.utf8());
    keyboard->add_terminfo_keys();
    p.keyboard = std::move(keyboard);
  } else if (program.teletype_without_display) {
    // The console still runs (start-up's ANSI check fails as on a DOS
    // machine without the driver); what it showed is written out as plain
    // text at the end, so no escape byte reaches a file or a dumb terminal.
    p.console.set_ansi_driver(false);
    p.keyboard = std::make_unique<HostKeyboard>(STDIN_FILENO, -1, HostLocaleIsUtf8());
  } else {
    std::fprintf(stderr, "%s\n", NoDisplayAdvice(program.name, reason).c_str());
    return 1;
  }
  // p.keyboard is set on both paths that get here, so an answer of the console can be put among
  // the typed keys.
  p.console.on_report([&p](std::string_view answer) { p.keyboard->inject(answer); });
  system.set_terminal_hooks(
      [&] {
        p.console.refresh();
        if (host.started()) host.suspend(p.console.display().row);
      },
      [&] {
        if (host.started()) host.resume();
      });
  InstallSignalHandlers();

  // Has to run before anything goes to standard error, or the message would land on the screen
  // still in use. Without a started host the display is written as plain text and flushed first,
  // so that the advice follows it.
  auto give_back = [&] {
    p.log.close();
    p.close_all();
    p.console.refresh();
    if (host.started()) {
      host.shutdown(p.console.display().row);
      return;
    }
    std::string text = PlainScreenText(p.console.display(), HostLocaleIsUtf8());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", NoDisplayAdvice(program.name, reason).c_str());
  };
  // dorvane starts over after a hand-over in this process, on the line it
  // kept: the next open of the same serial open string takes it up again.
  std::unique_ptr<ByteLink> kept_line;
  std::string kept_open_string, notice;
  // The capture copies the opener in place before this one replaces it; open therefore reaches the
  // original and not this function again.
  p.open_link = [&kept_line, &kept_open_string, open = p.open_link](const std::string& open_string) {
    // The move empties kept_line, so a kept line is offered to one open only: a different open
    // string closes it and opens afresh.
    std::unique_ptr<ByteLink> line = std::move(kept_line);
    if (line && open_string == kept_open_string) return line;
    if (line) line->close();
    return open(open_string);
  };
  for (;;) {
    Session s(p);
    // Emptied as it is taken, so a notice shows in one round only.
    s.HandOverNotice = std::exchange(notice, "");
    try {
      body(s);
      give_back();
      return 0;
    } catch (const ProgramEnd& end) {
      // Asked before give_back, which shuts the host down. When standard error goes elsewhere the
      // message stays unfolded.
      const bool below_screen = host.started() && ::isatty(STDERR_FILENO);
      give_back();
      // Below the last screen, which stays as it was and whole.
      std::string message = end.message;
      if (below_screen && !message.empty())
        message = FitCauseLine(message, kColumns, RowsForCauseLine(p.console.display()));
      if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
      return end.exit_code;
    } catch (const HandOver& hand_over) {
      if (program.is_dorvane) {
        // The platform stays up while the tool runs; the line and open string that come back are
        // what the next round's open_link compares.
        ToolReturn back = RunToolHoldingLine(p, host.started() ? &host : nullptr, hand_over, SelfPath(argv[0]),
                                             DorvaneArgumentsForChild(argc, argv));
        kept_line = std::move(back.line);
        kept_open_string = back.line_open_string;
        notice = back.notice;
        continue;
      }
      // The terminal is given back first, since a successful start replaces this process and
      // nothing after it would run. Coming back from ExecHandOver means failure, told by why.
      give_back();
      std::string why = ExecHandOver(hand_over, SelfPath(argv[0]));
      std::fprintf(stderr, "%s\n", why.c_str());
      return 127;
    } catch (const std::exception& e) {
      give_back();
      std::fprintf(stderr, "%s: internal error: %s\n", program.name, e.what());
      return 70;
    } catch (...) {
      give_back();
      std::fprintf(stderr, "%s: internal error\n", program.name);
      return 70;
    }
  }
}

}  // namespace dorvane
