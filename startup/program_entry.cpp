// The real program: the platform on this machine, StartUp, and every way out.
// Whatever ends the program, the user's terminal is given back first.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "platform/host_keyboard.h"
#include "platform/host_screen.h"
#include "platform/run_time_error.h"
#include "startup/start_up.h"

namespace dorvane {
namespace {

extern "C" void RestoreAndDie(int sig) {
  HostScreen::EmergencyRestore();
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

std::string SelfPath(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(argv0) : self.string();
}

}  // namespace

int DorvaneMain(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  Platform p;
  auto process = std::make_unique<SystemProcess>(argc, argv);
  SystemProcess& system = *process;
  p.process = std::move(process);

  HostScreen host;
  HostTerminalCheck check = CheckHostTerminal();
  std::string reason;
  if (check.usable && host.start(&reason)) {
    p.console.attach_host(&host);
    auto keyboard = std::make_unique<HostKeyboard>(STDIN_FILENO, host.wake_fd(), host.utf8());
    keyboard->add_terminfo_keys();
    p.keyboard = std::move(keyboard);
  } else {
    // No display: a teletype, on which the ANSI check fails.
    p.console.set_ansi_driver(false);
    p.console.on_output(PlainOutput());
    p.keyboard = std::make_unique<HostKeyboard>(STDIN_FILENO, -1, HostLocaleIsUtf8());
  }
  p.console.keep_transcript(false);
  p.console.on_report([&p](std::string_view answer) { p.keyboard->inject(answer); });
  p.console.on_bell([&host] {
    if (host.started()) host.bell();
  });
  system.set_terminal_hooks(
      [&] {
        p.console.refresh();
        if (host.started()) host.suspend(p.console.display().row);
      },
      [&] {
        if (host.started()) host.resume();
      });
  InstallSignalHandlers();

  auto give_back = [&] {
    p.close_all();
    p.console.refresh();
    if (host.started()) host.shutdown(p.console.display().row);
  };
  Session s(p);
  try {
    StartUp(s);
  } catch (const ProgramEnd& end) {
    give_back();
    return end.exit_code;
  } catch (const HandOver& hand_over) {
    give_back();
    std::string why = ExecHandOver(hand_over.command, SelfPath(argv[0]));
    std::fprintf(stderr, "%s\n", why.c_str());
    return 127;
  } catch (const std::exception& e) {
    give_back();
    std::fprintf(stderr, "dorvane: internal error: %s\n", e.what());
    return 70;
  } catch (...) {
    give_back();
    std::fprintf(stderr, "dorvane: internal error\n");
    return 70;
  }
  return 0;
}

}  // namespace dorvane
