/*
 * Turns the text lines of a login script into steps and plays them on the line. Parsing splits a
 * line at its bars, trims each field and only then resolves the escapes, so escaped bars and outer
 * spaces survive. Running takes the steps in order, each waiting for its text before it sends, and
 * ends at the first one that times out or meets its failure text.
 */
#include "dialogue/login_script.h"

#include <charconv>

#include "dialogue/prompt_matcher.h"
#include "startup/serial_channel.h"

namespace dorvane {
namespace {

// The error message in ParseLoginStep spells this limit out as 3600; change both together.
constexpr int kLongestWaitSeconds = 3600;

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The fields between unescaped bars, escapes still in them.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    // Skips the escaped character too, so `a\|b|c` splits into `a\|b` and `c`.
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '|') {
      fields.push_back(Trimmed(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  fields.push_back(Trimmed(line.substr(start)));
  return fields;
}

// A bad escape gives nullopt and sets *problem; an empty field is valid and gives an empty text.
std::optional<Text> Unescaped(std::string_view field, std::string* problem) {
  Text out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    if (++i == field.size()) {
      *problem = "a \\ at the end of a text";
      return std::nullopt;
    }
    switch (field[i]) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'e': out += '\x1b'; break;
      case 's': out += ' '; break;
      case '|': out += '|'; break;
      case '\\': out += '\\'; break;
      default: *problem = std::string("unknown escape \\") + field[i]; return std::nullopt;
    }
  }
  return out;
}

// A wait text as the player wrote it, for messages.
std::string Shown(const Text& text) {
  std::string out;
  for (char c : text) out += (static_cast<unsigned char>(c) < 32) ? '.' : c;
  return out;
}

}  // namespace

std::optional<LoginStep> ParseLoginStep(std::string_view line, std::string* problem) {
  std::vector<std::string_view> fields = Fields(line);
  if (fields.size() < 3 || fields.size() > 4) {
    *problem = "a login step is SECONDS | WAIT | SEND, with | FAILURE after it if wanted";
    return std::nullopt;
  }
  LoginStep step;
  auto [end, error] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), step.seconds);
  // The number must fill the whole field: "30s" stops at the s and is refused.
  if (error != std::errc() || end != fields[0].data() + fields[0].size() || step.seconds < 1 ||
      step.seconds > kLongestWaitSeconds) {
    *problem = "the time limit \"" + std::string(fields[0]) + "\" is not a number of seconds from 1 to 3600";
    return std::nullopt;
  }
  std::optional<Text> wait = Unescaped(fields[1], problem);
  if (!wait) return std::nullopt;
  if (wait->empty()) {
    *problem = "a login step waits for nothing";
    return std::nullopt;
  }
  std::optional<Text> send = Unescaped(fields[2], problem);
  if (!send) return std::nullopt;
  // An absent fourth field and an empty one both mean that the step has no failure text.
  std::optional<Text> failure = fields.size() == 4 ? Unescaped(fields[3], problem) : Text();
  if (!failure) return std::nullopt;
  step.wait = *wait;
  step.send = *send;
  step.failure = *failure;
  return step;
}

// The reverse of Unescaped, for one field; a % passes through unchanged.
std::string EscapeLoginText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\x1b': out += "\\e"; break;
      case '|': out += "\\|"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  // Only the outer spaces need this, since Trimmed would drop them. A lone space becomes \s here,
  // and the next line then finds an s at the end.
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  if (!out.empty() && out.back() == ' ') out.replace(out.size() - 1, 1, "\\s");
  return out;
}

// %p becomes the password and %% a single %; any other % is sent as it stands. The password is not
// scanned again, so a % inside it stays literal.
Text SendText(const LoginStep& step, const Text& password) {
  Text out;
  for (size_t i = 0; i < step.send.size(); ++i) {
    if (step.send[i] == '%' && i + 1 < step.send.size() && (step.send[i + 1] == 'p' || step.send[i + 1] == '%')) {
      out += step.send[++i] == 'p' ? password : Text("%");
      continue;
    }
    out += step.send[i];
  }
  return out;
}

Text RunLoginScript(Session& s, const std::vector<LoginStep>& steps, const Text& password) {
  PromptMatcherState& m = MatcherOf(s);
  for (size_t i = 0; i < steps.size(); ++i) {
    const LoginStep& step = steps[i];
    const std::string where = "login step " + std::to_string(i + 1) + ": ";
    // The limit lives in the session's shared matcher state, so it is cleared on both ways out of
    // the wait; otherwise later waits would inherit it.
    m.TimeLimit = std::chrono::steady_clock::now() + std::chrono::seconds(step.seconds);
    int k;
    try {
      k = step.failure.empty() ? WaitFor(s, {step.wait}) : WaitFor(s, {step.wait, step.failure});
    } catch (...) {
      m.TimeLimit.reset();
      throw;
    }
    m.TimeLimit.reset();
    // 0 means the time ran out, otherwise k is the 1-based position of the text that came.
    if (k == 0)
      return where + "no \"" + Shown(step.wait) + "\" within " + std::to_string(step.seconds) +
             " s; the rest of the login is yours.";
    if (k == 2) return where + "the board said \"" + Shown(step.failure) + "\"; the login stopped there.";
    Send(s, SendText(step, password));
  }
  // Empty means that every step was answered and sent.
  return "";
}

}  // namespace dorvane
