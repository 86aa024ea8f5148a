/*
 * Runs DialModem against ScriptedModem, a DialLine that records what is sent and shown and plays
 * back prepared events instead of using a port. Each reply is tied to one command, so a script
 * reads as the modem's answers in order. The tests compare the outcome, its result text, the
 * commands sent, the progress text and the bytes left over after the connection. DialCommand is
 * checked on its own, without a line.
 */
#include "startup/modem_dialer.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace dorvane {
namespace {

using Event = DialLine::Event;

Event Bytes(std::string b) { return {Event::kBytes, std::move(b)}; }
const Event kEsc{Event::kEscape, ""};

// A modem that answers each command (a send ending in CR, but a lone CR)
// with the next scripted reply: events handed to the waits in turn, then
// silence (every wait times out at once: no clock is needed).
class ScriptedModem : public DialLine {
 public:
  // Copied into a deque because send takes replies off the front one by one.
  explicit ScriptedModem(std::vector<std::vector<Event>> replies) : replies_(replies.begin(), replies.end()) {}
  void send(std::string_view bytes) override {
    sent.emplace_back(bytes);
    // A lone CR stops a dial under way. It is recorded but uses up no reply, so the next scripted
    // one still goes to the next dial.
    if (bytes == "\r") return;
    // Events not yet read from the previous reply are dropped when a new command goes out.
    current_.clear();
    if (!replies_.empty()) {
      current_.assign(replies_.front().begin(), replies_.front().end());
      replies_.pop_front();
    }
  }
  Event wait(Clock::time_point) override {
    if (current_.empty()) return {};
    Event e = current_.front();
    current_.pop_front();
    return e;
  }
  // Appends, so the expected text does not depend on how the dialer splits its output into calls.
  void show(std::string_view text) override { shown += text; }

  std::vector<std::string> sent;
  std::string shown;

 private:
  std::deque<std::vector<Event>> replies_;
  std::deque<Event> current_;
};

// An empty init sends no command, so the first reply then belongs to the first dial. redials
// counts the tries after the first: 2 redials allow 3 dials.
struct DialCase {
  const char* what;
  std::string init;
  int redials;
  std::vector<std::vector<Event>> replies;  // to the init (when there is one), then to each dial
  DialOutcome::End end;
  std::string result;
  std::vector<std::string> sent;
};

const std::string kDial = "ATDT5551234\r";

// BUSY, NO CARRIER, NO DIALTONE, NO ANSWER and silence use up a redial, while ERROR ends the
// attempt at once, even with 5 redials left. In the first case the init takes one reply and three
// dials take the rest, so only two of the four redials are spent. Esc during a dial sends a CR to
// stop it; Esc between dials sends nothing, as no call is under way.
TEST(ModemDialer, AnswersEndTheCallAsAModemMeansThem) {
  const std::vector<DialCase> cases = {
      {"busy twice, then connected",
       "ATZ", 4,
       {{Bytes("ATZ\r\r\nOK\r\n")}, {Bytes("\r\nBUSY\r\n")}, {Bytes("\r\nBUSY\r\n")}, {Bytes("\r\nCONNECT 57600\r\n")}},
       DialOutcome::kConnected, "CONNECT 57600", {"ATZ\r", kDial, kDial, kDial}},
      {"results split over reads, the echo of the command ignored",
       "", 0,
       {{Bytes("ATDT5551234\r"), Bytes("\r\nCONN"), Bytes("ECT 2400\r\n")}},
       DialOutcome::kConnected, "CONNECT 2400", {kDial}},
      {"BUSY with no redial left", "", 0, {{Bytes("BUSY\r\n")}}, DialOutcome::kFailed,
       "No connection after 1 try (BUSY).", {kDial}},
      {"NO CARRIER is redialed", "", 1, {{Bytes("NO CARRIER\r\n")}, {Bytes("NO CARRIER\r\n")}},
       DialOutcome::kFailed, "No connection after 2 tries (NO CARRIER).", {kDial, kDial}},
      {"NO DIALTONE is redialed", "", 1, {{Bytes("NO DIALTONE\r\n")}, {Bytes("CONNECT\r\n")}},
       DialOutcome::kConnected, "CONNECT", {kDial, kDial}},
      {"NO ANSWER is redialed", "", 2, {{Bytes("NO ANSWER\r")}, {Bytes("NO ANSWER\n")}, {Bytes("NO ANSWER\r\n")}},
       DialOutcome::kFailed, "No connection after 3 tries (NO ANSWER).", {kDial, kDial, kDial}},
      {"ERROR to the dial is not redialed", "", 5, {{Bytes("ERROR\r\n")}}, DialOutcome::kFailed,
       "The modem answered the dial with ERROR.", {kDial}},
      {"ERROR to the init string dials nothing", "AT&F", 3, {{Bytes("ERROR\r\n")}}, DialOutcome::kFailed,
       "The modem answered AT&F with ERROR.", {"AT&F\r"}},
      {"a silent modem dials nothing", "ATZ", 3, {}, DialOutcome::kFailed,
       "The modem did not answer ATZ within 5 seconds.", {"ATZ\r"}},
      {"no result in time: the dial is stopped and tried again", "", 1, {{}, {Bytes("CONNECT 9600\r\n")}},
       DialOutcome::kConnected, "CONNECT 9600", {kDial, "\r", kDial}},
      {"Esc while dialing stops the modem", "", 3, {{Bytes("\r\n"), kEsc}}, DialOutcome::kAbandoned,
       "Dialing abandoned.", {kDial, "\r"}},
      {"Esc while waiting to redial", "", 3, {{Bytes("BUSY\r\n"), Bytes("RING\r\n"), kEsc}},
       DialOutcome::kAbandoned, "Dialing abandoned.", {kDial}},
      {"Esc before the modem answers the init string", "ATZ", 3, {{kEsc}}, DialOutcome::kAbandoned,
       "Dialing abandoned.", {"ATZ\r"}},
  };
  for (const DialCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new modem for each case, so that no reply or recorded command carries over.
    ScriptedModem modem(c.replies);
    DialPlan plan;
    plan.init = c.init;
    plan.number = "5551234";
    plan.redials = c.redials;
    DialOutcome out = DialModem(modem, plan);
    EXPECT_EQ(out.end, c.end);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(modem.sent, c.sent);
  }
}

TEST(ModemDialer, ShowsEachTryAndKeepsWhatTheBoardSentFirst) {
  ScriptedModem modem({{Bytes("BUSY\r\n")}, {Bytes("CONNECT 57600\r\nWelcome to the ")}});
  DialPlan plan;
  plan.init = "";
  plan.number = "5551234";
  // Four redials plus the first dial give the "of 5" in the progress text.
  plan.redials = 4;
  // Appears in the text, but costs the test no time, because the scripted wait returns at once.
  plan.redial_delay = std::chrono::seconds(3);
  DialOutcome out = DialModem(modem, plan);
  // The result line ends at its line end. What follows in the same read already belongs to the
  // board and has to be handed on, or the start of its greeting would be lost.
  EXPECT_EQ(out.leftover, "Welcome to the ");
  EXPECT_EQ(modem.shown,
            "Dialing 5551234, try 1 of 5: BUSY\r\n"
            "Redialing in 3 seconds; Esc abandons.\r\n"
            "Dialing 5551234, try 2 of 5: CONNECT 57600\r\n");
}

// Text that already starts with AT, in either case, is kept unchanged, and a bare number gets ATDT
// in front. The closing CR is not part of the result; it is added when the command is sent.
TEST(ModemDialer, ANumberIsDialedByToneAWholeCommandAsWritten) {
  EXPECT_EQ(DialCommand("5551234"), "ATDT5551234");
  EXPECT_EQ(DialCommand("ATDP9,5551234"), "ATDP9,5551234");
  EXPECT_EQ(DialCommand("atd5551234"), "atd5551234");
}

}  // namespace
}  // namespace dorvane
