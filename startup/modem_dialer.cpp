#include "startup/modem_dialer.h"

#include <array>

namespace dorvane {
namespace {

// The result words of a dial, as a Hayes modem writes them on a line of
// their own; every one but CONNECT is worth another try, but ERROR (the
// modem refuses the command: trying again changes nothing).
enum class Result { kNone, kOk, kConnect, kRetry, kError };

Result Classify(std::string_view line) {
  constexpr std::array kRetryWords = {"BUSY", "NO CARRIER", "NO DIALTONE", "NO DIAL TONE", "NO ANSWER"};
  if (line == "OK") return Result::kOk;
  if (line == "ERROR") return Result::kError;
  if (line.starts_with("CONNECT")) return Result::kConnect;
  for (std::string_view word : kRetryWords)
    if (line == word) return Result::kRetry;
  return Result::kNone;  // the echo of our command, RING, blank lines
}

// Collects the modem's bytes into lines until one carries a result word.
class ResultReader {
 public:
  // Feeds bytes; true once a result line came (line() is it, rest() what followed).
  bool take(std::string_view bytes) {
    pending_ += bytes;
    for (;;) {
      size_t end = pending_.find_first_of("\r\n");
      if (end == std::string::npos) return false;
      std::string text = pending_.substr(0, end);
      size_t next = end + 1;
      if (pending_[end] == '\r' && next < pending_.size() && pending_[next] == '\n') ++next;
      pending_.erase(0, next);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      while (!text.empty() && text.front() == ' ') text.erase(0, 1);
      result_ = Classify(text);
      if (result_ != Result::kNone) {
        line_ = text;
        return true;
      }
    }
  }
  Result result() const { return result_; }
  const std::string& line() const { return line_; }
  std::string rest() { return std::move(pending_); }

 private:
  std::string pending_, line_;
  Result result_ = Result::kNone;
};

struct Answer {
  DialLine::Event::Kind kind;  // kBytes: a result came
  Result result = Result::kNone;
  std::string line, rest;
};

// One command and the modem's result, within limit.
Answer Exchange(DialLine& line, std::string_view command, std::chrono::milliseconds limit) {
  line.send(std::string(command) + "\r");
  const auto deadline = DialLine::Clock::now() + limit;
  ResultReader reader;
  for (;;) {
    DialLine::Event event = line.wait(deadline);
    if (event.kind != DialLine::Event::kBytes) return {event.kind, Result::kNone, {}, {}};
    if (reader.take(event.bytes)) return {DialLine::Event::kBytes, reader.result(), reader.line(), reader.rest()};
  }
}

// A pause in which only Esc counts; what the modem says meanwhile (RING) is dropped.
bool PauseUnlessEscape(DialLine& line, std::chrono::milliseconds delay) {
  const auto deadline = DialLine::Clock::now() + delay;
  for (;;) {
    DialLine::Event event = line.wait(deadline);
    if (event.kind == DialLine::Event::kEscape) return false;
    if (event.kind == DialLine::Event::kTimeout) return true;
  }
}

DialOutcome Ending(DialOutcome::End end, std::string result, std::string leftover = {}) {
  return {end, std::move(result), std::move(leftover)};
}

std::string Seconds(std::chrono::milliseconds ms) { return std::to_string((ms.count() + 999) / 1000); }

}  // namespace

std::string DialCommand(std::string_view number) {
  const bool whole_command = number.size() >= 2 && (number[0] == 'A' || number[0] == 'a') &&
                             (number[1] == 'T' || number[1] == 't');
  return whole_command ? std::string(number) : "ATDT" + std::string(number);
}

DialOutcome DialModem(DialLine& line, const DialPlan& plan) {
  using Kind = DialLine::Event::Kind;
  if (!plan.init.empty()) {
    Answer a = Exchange(line, plan.init, plan.answer_limit);
    if (a.kind == Kind::kEscape) return Ending(DialOutcome::kAbandoned, "Dialing abandoned.");
    if (a.kind == Kind::kTimeout)
      return Ending(DialOutcome::kFailed,
                    "The modem did not answer " + plan.init + " within " + Seconds(plan.answer_limit) + " seconds.");
    if (a.result != Result::kOk)
      return Ending(DialOutcome::kFailed, "The modem answered " + plan.init + " with " + a.line + ".");
  }
  const int tries = 1 + std::max(plan.redials, 0);
  std::string last;
  for (int k = 1; k <= tries; ++k) {
    line.show("Dialing " + plan.number + ", try " + std::to_string(k) + " of " + std::to_string(tries));
    Answer a = Exchange(line, DialCommand(plan.number), plan.connect_limit);
    if (a.kind == Kind::kEscape) {
      line.send("\r");  // any character stops a modem that is dialing
      line.show(": abandoned\r\n");
      return Ending(DialOutcome::kAbandoned, "Dialing abandoned.");
    }
    if (a.kind == Kind::kTimeout) {
      line.send("\r");
      last = "no result within " + Seconds(plan.connect_limit) + " seconds";
    } else {
      last = a.line;
    }
    line.show(": " + last + "\r\n");
    if (a.result == Result::kConnect) return Ending(DialOutcome::kConnected, a.line, a.rest);
    if (a.result == Result::kError) return Ending(DialOutcome::kFailed, "The modem answered the dial with ERROR.");
    if (k < tries) {
      line.show("Redialing in " + Seconds(plan.redial_delay) + " seconds; Esc abandons.\r\n");
      if (!PauseUnlessEscape(line, plan.redial_delay)) return Ending(DialOutcome::kAbandoned, "Dialing abandoned.");
    }
  }
  return Ending(DialOutcome::kFailed,
                "No connection after " + std::to_string(tries) + (tries == 1 ? " try" : " tries") + " (" + last + ").");
}

}  // namespace dorvane
