/*
 * Plays a space-trading game over a byte stream, written as one long coroutine. connect() starts
 * Play(), which runs until it wants a key and the queue is empty; receive() queues the bytes in
 * input_ and resumes the handle in waiting_ until they are used up. Nested tasks such as ReadLine
 * and Choice suspend through the same handle, so only one of them may wait at a time. Whatever is
 * said in between gathers in out_, which both entry points hand over and empty.
 */
#include "sim/game.h"

#include <cstdio>

#include "sim/format.h"
#include "sim/palette.h"

namespace gamesim {

using namespace colour;

// Members are built in the order the class declares them: opt_ comes first because the others read
// it, and play_ last, so the coroutine is created after, and destroyed before, the state it uses.
// Each generator mixes the seed with its own constant, so one seed gives two repeatable but
// separate streams.
Game::Game(Options options)
    : opt_(std::move(options)),
      u_(MakeUniverse(opt_.seed, opt_.start_sector)),
      rng_(opt_.seed ^ 0x5EEDF00Dull),
      interrupt_rng_(opt_.seed ^ 0x1A7E11A7ull),
      sector_(opt_.start_sector),
      holds_(opt_.holds),
      credits_(opt_.credits),
      turns_(opt_.turns),
      experience_(opt_.experience),
      ansi_(opt_.ansi),
      detours_left_(opt_.computer_detour == ComputerDetour::None ? 0 : opt_.computer_detour_times),
      play_(Play()) {
  Sector& home = u_[sector_];
  if (opt_.no_port) home.has_port = false;
  if (opt_.nothing_to_trade) home.port.amount = {0, 0, 0};
  // A little Equipment aboard, so the first port has something to buy.
  cargo_[2] = std::min(10, holds_);
}

std::string Game::connect() {
  if (!connected_) {
    connected_ = true;
    play_.start();  // runs up to the first command prompt
  }
  return std::exchange(out_, {});
}

// The handle is taken out of waiting_ before it is resumed, because the coroutine stores a new one
// there at its next wait; clearing it afterwards would lose that. One resume may use several
// bytes, since Key() does not suspend while input is queued.
std::string Game::receive(std::string_view bytes) {
  if (frozen_) return {};
  std::string reply = connect();
  for (char b : bytes) {
    // CR, LF and CR LF all end a line; a LF right behind a CR is the same line end.
    if (b == '\n' && last_was_cr_) {
      // Cleared so that only one LF is swallowed: CR LF LF makes two line ends. The flag is a
      // member, so a CR LF pair split over two calls still counts once.
      last_was_cr_ = false;
      continue;
    }
    last_was_cr_ = b == '\r';
    input_.push_back(b == '\n' ? '\r' : b);
  }
  while (waiting_ && !input_.empty()) std::exchange(waiting_, nullptr).resume();
  reply += std::exchange(out_, {});
  if (opt_.interrupt_percent > 0) Interrupt(reply);
  if (!opt_.formfeed_before.empty()) {
    // After the insert the match begins at at + 1, so the search continues from at + 2; starting
    // any earlier would find the same match for ever.
    for (size_t at = reply.find(opt_.formfeed_before); at != std::string::npos;
         at = reply.find(opt_.formfeed_before, at + 2)) {
      reply.insert(at, 1, '\f');
    }
  }
  // Tested last, so the reply holding the marker still goes out whole; later calls return nothing
  // and drop their bytes.
  if (!opt_.freeze_after.empty() && reply.find(opt_.freeze_after) != std::string::npos) frozen_ = true;
  return reply;
}

std::string Game::C(const char* sgr) const { return ansi_ ? std::string("\x1b[") + sgr + "m" : std::string(); }

std::string Game::TimeLeft() const {
  char buf[16];
  // 3593 seconds give 00:59:53.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", time_left_ / 3600, time_left_ / 60 % 60, time_left_ % 60);
  return buf;
}

void Game::CommandPrompt() {
  Say(std::string(kCrLf) + C(kLabel) + "Command " + C(kBracket) + "[" + C(kValue) + "TL=" + TimeLeft() + C(kBracket) +
      "]" + C(kWhite) + ":" + C(kBracket) + "[" + C(kValue) + std::to_string(sector_) + C(kBracket) + "] " + C(kWhite) +
      "(?=Help)?");
}

// The blank before the last question mark sets this prompt's ending apart from the command
// prompt's "(?=Help)?".
void Game::ComputerPrompt() {
  Say(std::string(kCrLf) + C(kLabel) + "Computer command " + C(kBracket) + "[" + C(kValue) + "TL=" + TimeLeft() +
      C(kBracket) + "]" + C(kWhite) + ":" + C(kBracket) + "[" + C(kValue) + std::to_string(sector_) + C(kBracket) +
      "] " + C(kWhite) + "(?=Help) ?");
}

Task<std::string> Game::ReadLine(size_t max) {
  std::string text;
  for (;;) {
    char k = co_await Key();
    if (k == '\r') break;
    // Backspace on an empty line falls through and is ignored, so the echo cannot eat into the
    // prompt. Commas count towards max.
    if ((k == '\b' || k == 127) && !text.empty()) {
      text.pop_back();
      Say("\b \b");
    } else if (((k >= '0' && k <= '9') || k == ',') && text.size() < max) {
      text += k;
      Say(std::string(1, k));
    }
  }
  Say(kCrLf);
  co_return text;
}

Task<long> Game::ReadNumber(size_t max) {
  std::string text = co_await ReadLine(max);
  // Stays -1 until a digit is seen, which tells an empty line from a typed 0; "1,250" gives 1250.
  long n = -1;
  for (char ch : text) {
    if (ch == ',') continue;
    n = (n < 0 ? 0 : n) * 10 + (ch - '0');
  }
  co_return n;
}

Task<char> Game::Choice(std::string_view allowed, char dflt) {
  for (;;) {
    char k = co_await Key();
    // The default replaces CR before the test, so it must itself be in allowed; it is echoed like
    // a typed key. Keys outside allowed are dropped without an echo.
    if (k == '\r' && dflt != 0) k = dflt;
    if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 'a' + 'A');
    if (allowed.find(k) != std::string_view::npos) {
      Say(std::string(1, k) + kCrLf);
      co_return k;
    }
  }
}

void Game::Greeting() {
  Say(std::string(kCrLf) + C(kBracket) + "*** S T A R   M E R C H A N T ***" + kCrLf + C(kNote) +
      "    a space-trading door game" + kCrLf + kCrLf + C(kText) + "Welcome aboard, Captain. Your freighter waits in " +
      C(kValue) + "sector " + std::to_string(sector_) + C(kText) + "." + kCrLf);
  ShowSector(false);
  CommandPrompt();
}

void Game::ShowSector(bool redisplay) {
  const Sector& s = u_[sector_];
  std::string t = kCrLf;
  if (redisplay) t += C(kNote) + "<Re-Display>" + kCrLf + kCrLf;
  t += C(kLabel) + "Sector  " + C(kValue) + ": " + std::to_string(sector_) + " in " + C(kBracket) +
       Universe::region(sector_) + C(kText) + "." + kCrLf;
  if (!s.planet.empty()) t += C(kLabel) + "Planets " + C(kWhite) + ": " + C(kText) + s.planet + kCrLf;
  if (s.has_port)
    t += C(kLabel) + "Port    " + C(kWhite) + ": " + C(kText) + s.port.name + ", Class " + C(kValue) +
         std::to_string(s.port.port_class) + C(kText) + " (" + s.port.pattern() + ")" + kCrLf;
  t += C(kLabel) + "Warps to Sector(s) " + C(kWhite) + ":";
  for (size_t i = 0; i < s.warps.size(); ++i)
    t += (i ? C(kWhite) + " -" : "") + " " + C(kValue) + std::to_string(s.warps[i]);
  t += kCrLf;
  Say(t);
}

void Game::ShowInfo() {
  auto row = [&](const char* label, const std::string& value) {
    Say(C(kLabel) + label + C(kWhite) + ": " + C(kValue) + value + kCrLf);
  };
  int empty = holds_ - cargo_[0] - cargo_[1] - cargo_[2];
  Say(std::string(kCrLf) + C(kNote) + "<Info>" + kCrLf + kCrLf);
  row("Trader Name    ", "Captain Vega");
  Say(C(kLabel) + "Rank and Exp.  " + C(kValue) + ": " + Commas(experience_) + " points," + C(kText) +
      " Alignment=" + std::to_string(alignment_) + (experience_ < 100 ? " Greenhorn" : " Merchant") + kCrLf);
  row("Times Blown Up ", std::to_string(blown_up_));
  row("Ship Name      ", "Dawn Runner");
  row("Current Sector ", std::to_string(sector_));
  row("Turns left     ", std::to_string(turns_));
  row("Total Holds    ", std::to_string(holds_) + " - Fuel Ore=" + std::to_string(cargo_[0]) +
                             " Organics=" + std::to_string(cargo_[1]) + " Equipment=" + std::to_string(cargo_[2]) +
                             " Empty=" + std::to_string(empty));
  row("Credits        ", Commas(credits_));
}

void Game::ShowHelp() {
  Say(std::string(kCrLf) + C(kBracket) + "Commands" + kCrLf + C(kText) +
      "  D  re-display the sector          P  dock at the port (trade, rob)" + kCrLf +
      "  I  your ship and your standing    C  the ship's computer" + kCrLf +
      "  G  the gazetteer of known space   Q  quit the game" + kCrLf +
      "  a sector number moves the ship there (below 200 end it with Enter)" + kCrLf);
}

Task<bool> Game::ConfirmQuit() {
  Say(std::string(kCrLf) + C(kAlarm) + "Do you really want to leave the game (Y/N) [N] ? " + C(kReset));
  char k = co_await Choice("YN", 'N');
  co_return k == 'Y';
}

// Digits typed at the command prompt. A number of 200 or more completes itself
// at its last digit; a smaller one waits for Enter, since it may go on.
Task<int> Game::ReadSector(char first) {
  std::string digits(1, first);
  Say(" " + C(kValue) + digits);
  for (;;) {
    // digits is never empty here, since deleting the last one returns -1 below. Typing 1, 9, 5
    // waits for Enter, 2, 0, 0 returns at the third key, and 1000 needs all four.
    long value = std::stol(digits);
    if (value >= 200) co_return static_cast<int>(value);
    char k = co_await Key();
    if (k == '\r') co_return static_cast<int>(value);
    if (k == 27) {
      Say(kCrLf);
      co_return -1;
    }
    if ((k == '\b' || k == 127)) {
      digits.pop_back();
      Say("\b \b");
      if (digits.empty()) co_return -1;
    } else if (k >= '0' && k <= '9' && digits.size() < 4) {
      digits += k;
      Say(std::string(1, k));
    }
  }
}

// Never finishes: after a quit the outer loop greets the player again with ship, cargo and credits
// as they were, so the stream stays usable.
Task<> Game::Play() {
  for (;;) {
    Greeting();
    bool playing = true;
    while (playing) {
      char k = co_await Key();
      if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 'a' + 'A');
      if (k == '\r' || k == ' ' || k == 27 || k == 0) continue;  // nothing to do: no new prompt
      // Charged after the idle keys are filtered out, so a bare Enter costs no time; the floor
      // keeps the clock from going negative.
      time_left_ = std::max(0, time_left_ - 7);
      if (k >= '0' && k <= '9') {
        int target = co_await ReadSector(k);
        if (target >= 0) {
          Say(kCrLf);
          co_await Move(target);
        }
        // Also reached when ReadSector gave -1, so an abandoned number still gets a fresh prompt.
        CommandPrompt();
        continue;
      }
      Say(std::string(" ") + C(kWhite) + k + kCrLf);
      switch (k) {
        case 'D': ShowSector(true); break;
        case 'I': ShowInfo(); break;
        case 'P': co_await PortMenu(); break;
        case 'C': co_await ComputerDetour(); break;
        case 'G': co_await Gazetteer(); break;
        case '?': ShowHelp(); break;
        case 'Q': playing = !(co_await ConfirmQuit()); break;
        default: Say(C(kAlarm) + "Unknown command; press ? for the list." + kCrLf);
      }
      // After a quit no prompt is due here, as Greeting() ends with its own.
      if (playing) CommandPrompt();
    }
    Say(std::string(kCrLf) + C(kText) + "Thanks for playing. Your ship waits in orbit for your return." + kCrLf);
    player_left_ = true;
  }
}

}  // namespace gamesim
