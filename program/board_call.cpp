/*
 * Takes a board's entry through one call: its folder is made ready, the session's arguments are
 * built, a password is fetched if a command supplies it, the child session runs, and the call is
 * counted in the book file. The folder must be prepared before the session starts, because the
 * arguments name the configuration, log and login script by bare file name and the child runs
 * inside that folder. The password travels by a pipe and is kept out of the arguments. Functions
 * that can fail hand back a text for the player, and an empty text means success.
 */
#include "program/board_call.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "dialogue/login_script.h"
#include "platform/base/program_path.h"
#include "platform/base/text.h"
#include "platform/base/write_all.h"
#include "platform/dos/process.h"
#include "program/sample_configuration.h"
#include "startup/command_options.h"

namespace dorvane {
namespace {

// A password longer than this is not a password line.
constexpr size_t kLongestPassword = 4096;

// The stream is tested once, after close: a failed open or write leaves it in a failed state, and
// close adds a failed flush, so one test covers all three.
std::string WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return "cannot write " + path + ": " + std::strerror(errno);
  return "";
}

}  // namespace

// Asks the real parser instead of keeping a second list of options. It parses "dorvane OPTION 3"
// and counts the option as taken when the first operand has moved past index 1.
bool SessionTakesOption(const char* option) {
  char program[] = "dorvane", value[] = "3";
  char* argv[] = {program, const_cast<char*>(option), value, nullptr};
  CommandOptions parsed = ParseCommandOptions(3, argv);
  return parsed.first_operand > 1;
}

std::vector<std::string> SessionArguments(const BoardEntry& entry, bool with_password,
                                          const std::function<bool(const char*)>& takes) {
  std::vector<std::string> args;
  // Drops the option together with its value when the value is empty or the session does not know
  // the option, so an option is not left to swallow the next word as its value.
  auto add = [&](const char* option, const std::string& value) {
    if (!value.empty() && takes(option)) {
      args.push_back(option);
      args.push_back(value);
    }
  };
  add("--name", entry.name);
  add("--sector", entry.sector);
  const std::vector<std::string> dialing = DialingWords(entry);
  // Option and value alternate, so the loop steps by two: four words make two calls of add.
  for (size_t i = 0; i + 1 < dialing.size(); i += 2) add(dialing[i].c_str(), dialing[i + 1]);
  if (entry.logs) add("--log", kBoardLog);
  if (!entry.login.empty()) add("--login-script", kBoardLoginScript);
  if (with_password) add("--password-fd", std::to_string(kPasswordFd));
  // Ends the options, so that an address beginning with "-" is still read as an operand. The
  // operands after it go by position and must keep this order.
  args.push_back("--");
  args.push_back(entry.address);
  args.push_back(entry.speed);
  args.push_back(kBoardConfig);
  return args;
}

std::string LoginScriptText(const BoardEntry& entry) {
  std::string user;
  // The escaped name goes into a script in which the session reads %% as one "%", so each "%" in
  // it is doubled: a%b is written as a%%b.
  for (char c : EscapeLoginText(entry.user)) {
    user += c;
    if (c == '%') user += '%';
  }
  std::string out;
  for (const std::string& step : entry.login) {
    // Pairs are consumed from left to right, so "%%u" stays a literal percent and a "u" and does
    // not become the user name. Other sequences, such as %p, pass through for the session.
    for (size_t i = 0; i < step.size(); ++i) {
      if (step[i] == '%' && i + 1 < step.size() && step[i + 1] == 'u') {
        out += user;
        ++i;
      } else if (step[i] == '%' && i + 1 < step.size() && step[i + 1] == '%') {
        out += "%%";  // kept for the session, which reads %% as one "%"
        ++i;
      } else {
        out += step[i];
      }
    }
    out += '\n';
  }
  return out;
}

std::string PrepareBoardFolder(const BoardEntry& entry, const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "cannot make the folder " + folder + ": " + ec.message();
  const std::string config = folder + "/" + kBoardConfig;
  // An existing configuration is left alone, which keeps the player's own settings from call to
  // call. The login script below is written anew each time.
  if (!std::filesystem::exists(config, ec)) {
    std::string problem = WriteFile(config, SampleConfiguration());
    if (!problem.empty()) return problem;
  }
  const std::string script = folder + "/" + kBoardLoginScript;
  if (entry.login.empty()) {
    // A script left from earlier steps goes away. A failed removal can be ignored, since
    // SessionArguments names the script only when the entry has steps.
    std::filesystem::remove(script, ec);
    return "";
  }
  return WriteFile(script, LoginScriptText(entry));
}

std::optional<std::string> PasswordFromCommand(const std::string& command, std::string* problem) {
  std::vector<std::string> words;
  for (std::string_view w : words_of(command)) words.emplace_back(w);
  if (words.empty()) {
    *problem = "the password command is empty";
    return std::nullopt;
  }
  // Looked up before the fork, so that a missing program gets its own message. A name with a slash
  // is taken as a path and not searched for.
  std::string program = words[0].find('/') != std::string::npos ? words[0] : FindOnPath(words[0]);
  if (program.empty()) {
    *problem = "the password command \"" + words[0] + "\" is not on PATH";
    return std::nullopt;
  }
  int out[2];
  if (pipe2(out, O_CLOEXEC) < 0) {
    *problem = std::string("cannot run the password command: ") + std::strerror(errno);
    return std::nullopt;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // The duplicate does not inherit close-on-exec, so it survives execv while both original pipe
    // ends close.
    dup2(out[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // _exit skips the parent's exit handlers and buffered output, which the fork copied. The
    // status 127 is reported as a failed command below.
    _exit(127);
  }
  // The parent's write end must close before the loop, or read would never reach end of file.
  // After a failed fork this also ends the loop at once.
  close(out[1]);
  std::string text;
  char piece[512];
  for (;;) {
    ssize_t n = read(out[0], piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Output past the limit is still read but thrown away, so a talkative command does not block
    // on a full pipe.
    if (text.size() < kLongestPassword) text.append(piece, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  if (pid > 0)
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *problem = "the password command \"" + words[0] + "\" failed";
    return std::nullopt;
  }
  // Keeps the first line without its line ending: in "abc\r\n" the newline is at 4, the "\r"
  // before it moves end to 3, and "abc" is returned.
  size_t end = text.find('\n');
  if (end == std::string::npos) end = text.size();
  if (end > 0 && text[end - 1] == '\r') --end;
  if (end == 0) {
    *problem = "the password command \"" + words[0] + "\" wrote no password";
    return std::nullopt;
  }
  return text.substr(0, end);
}

std::string CallTime() {
  char when[32] = "";
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  return when;
}

// The order matters: the password is written and the write end closed, the child gets the read
// end, the parent drops its own copy, and then the child is reaped. Without a password, pass[0]
// stays -1.
CallEnd RunSession(const std::string& self, const std::string& folder, const std::vector<std::string>& arguments,
                   const std::optional<std::string>& password) {
  CallEnd end;
  int pass[2] = {-1, -1};
  if (password) {
    if (pipe2(pass, O_CLOEXEC) < 0)
      return {false, 1, std::string("cannot hand over the password: ") + std::strerror(errno)};
    if (pass[0] == kPasswordFd) {  // a descriptor duplicated onto itself would stay close-on-exec
      // The new descriptor is at least 4, clear of the target 3. A failure gives -1, which makes
      // written false below.
      int moved = fcntl(pass[0], F_DUPFD_CLOEXEC, kPasswordFd + 1);
      close(pass[0]);
      pass[0] = moved;
    }
    // One line, far below what a pipe holds: written whole before the session starts.
    bool written = pass[0] >= 0 && WriteAll(pass[1], *password + "\n");
    close(pass[1]);
    if (!written) {
      if (pass[0] >= 0) close(pass[0]);
      return {false, 1, "cannot hand over the password"};
    }
  }
  Child child;
  int error;
  {
    KeyboardSignalsIgnored keys;
    error = StartChildIn(folder, self, arguments, pass[0], child);
    if (pass[0] >= 0) close(pass[0]);
    if (error == 0) end.status = ReapChild(child);
  }
  if (error != 0) return {false, 1, "cannot start " + self + " in " + folder + ": " + std::strerror(error)};
  end.started = true;
  end.notice = ChildEndText("the call", end.status);
  return end;
}

// Loads the file anew and finds the board by name, so a board deleted or renamed during the call
// is reported and nothing is saved.
std::string CountCall(const std::string& book_path, const std::string& name) {
  Book book = LoadBook(book_path);
  BoardEntry* entry = FindEntry(book, name);
  if (!entry) return "\"" + name + "\" is no longer in the book; the call was not counted";
  entry->last_call = CallTime();
  ++entry->calls;
  return SaveBook(book_path, book);
}

}  // namespace dorvane
