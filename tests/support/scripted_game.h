#pragma once
// The game's side of a dialogue, scripted: each exchange waits for the bytes
// dorvane must send next, then the game answers with its chunks. Bytes that
// leave the script are kept in stray() and get no answer, so the routine
// under test then waits for ever (the rig reports a Deadlock).
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "tests/support/rig.h"

namespace dorvane::testing {

struct Exchange {
  std::string expect;               // what dorvane sends
  std::vector<std::string> answer;  // the game's chunks in reply
};
using Script = std::vector<Exchange>;

inline Script operator+(Script a, const Script& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ScriptedGame {
 public:
  ScriptedGame(Rig& rig, Script script) : steps_(script.begin(), script.end()) {
    rig.line->on_write = [this](FakeLink& link, std::string_view bytes) { heard(link, bytes); };
  }
  // Bytes sent that the script did not expect, in order.
  const std::string& stray() const { return stray_; }
  // Every exchange of the script has been heard.
  bool done() const { return steps_.empty(); }
  // What dorvane was expected to send next (for failure messages).
  std::string next() const { return steps_.empty() ? "(end of script)" : steps_.front().expect; }

 private:
  void heard(FakeLink& link, std::string_view bytes) {
    heard_ += bytes;
    while (!heard_.empty()) {
      if (steps_.empty() || !stray_.empty()) break;
      const std::string& expect = steps_.front().expect;
      size_t n = std::min(expect.size(), heard_.size());
      if (heard_.compare(0, n, expect, 0, n) != 0) break;
      if (n < expect.size()) return;  // the rest is still to come
      heard_.erase(0, n);
      for (const std::string& chunk : steps_.front().answer) link.arrive(chunk);
      steps_.pop_front();
    }
    stray_ += heard_;
    heard_.clear();
  }

  std::deque<Exchange> steps_;
  std::string heard_, stray_;
};

// Texts of the game, as it writes them with its ANSI setting off.
inline const std::string kCommandPrompt = "\r\nCommand [TL=00:00:00]:[123] (?=Help)? ";
inline const std::string kComputerPrompt = "\r\nComputer command [TL=00:00:00]:[123] (?=Help)? ";

// The setting switch from the game's command prompt when one "N" press
// reports `report` ("now ON" or "now OFF").
inline Script SettingSwitch(const std::string& report) {
  return {
      {"C", {"C\r\n<Computer activated>\r\n" + kComputerPrompt}},
      {"N", {"N\r\nANSI graphics " + report + ".\r\n" + kComputerPrompt}},
      {"Q", {"Q\r\n<Computer deactivated>\r\n" + kCommandPrompt}},
  };
}
inline Script SettingOff() { return SettingSwitch("now OFF"); }
inline Script SettingOn() { return SettingSwitch("now ON"); }

// "D": the game redisplays the sector and its command prompt.
inline Script Redisplay(const std::string& sector = "123") {
  return {{"D",
           {"D\r\n\r\nSector  : " + sector + " in The Federation.\r\nWarps to Sector(s) :  2 - 3 - 4\r\n" +
            kCommandPrompt}}};
}

// "P" and "T" at a port, up to the game's first question (question may be empty).
inline Script Docking(const std::string& turns, const std::string& question) {
  return {
      {"P",
       {"P\r\n<Port>\r\n\r\nDocking...\r\n\r\n<T> Trade at this Port\r\n<Q> Quit, nevermind\r\n\r\n"
        "Enter your choice [T] ?"}},
      {"T", {"T\r\n\r\nOne turn deducted, " + turns + " turns left.\r\n\r\n" + question}},
  };
}

inline std::string Sell(const std::string& commodity, const std::string& holds) {
  return "\r\nWe are buying up to " + holds + ".\r\nHow many holds of " + commodity + " do you want to sell [" + holds +
         "]? ";
}
inline std::string Buy(const std::string& commodity, const std::string& holds) {
  return "\r\nWe are selling up to " + holds + ".\r\nHow many holds of " + commodity + " do you want to buy [" + holds +
         "]? ";
}
inline std::string Price(const std::string& price) {
  return "\r\nWe'll trade for " + price + " credits.\r\nYour offer [" + price + "] ? ";
}

}  // namespace dorvane::testing
