// The ship's computer, its data mode with the machine listings, and the
// paged gazetteer of the command prompt.
#include "sim/format.h"
#include "sim/game.h"
#include "sim/palette.h"

namespace gamesim {

using namespace colour;

namespace {
// The data mode opens with STX and these five letters.
constexpr std::string_view kDataModeTail = "ZDATA";
}  // namespace

// With no detours left this goes straight to Computer(). Otherwise it uses one up and plays the
// scripted scene first. Menu and Question return without opening the computer, so the caller must
// not assume a computer session took place; List reaches Computer() once L is chosen.
Task<> Game::ComputerDetour() {
  if (detours_left_ == 0) {
    co_await Computer();
    co_return;
  }
  --detours_left_;
  switch (opt_.computer_detour) {
    case ComputerDetour::Menu:
      Say(std::string(kCrLf) + C(kAlarm) + "The ship's computer is rebooting; only the navigation console answers." +
          kCrLf);
      // Only Q gets out of this loop; another answer prints the hint and asks again.
      for (;;) {
        Say(std::string(kCrLf) + C(kLabel) + "Navigation console " + C(kWhite) + "(?=Menu) ? ");
        if (co_await Choice("Q?", 0) == 'Q') co_return;
        Say(C(kText) + "Q - leave the console" + kCrLf);
      }
    case ComputerDetour::List:
      for (;;) {
        Say(std::string(kCrLf) + C(kLabel) + "Computer link: " + C(kText) + "(L)ocal console or (R)emote relay " +
            C(kWhite) + "(?=List) ? ");
        char k = co_await Choice("LR?", 0);
        if (k == 'L') break;
        if (k == 'R') Say(C(kAlarm) + "The remote relay is out of range." + kCrLf);
        if (k == '?') Say(C(kText) + "L - the local console, R - the remote relay" + kCrLf);
      }
      Say(C(kText) + "Local console linked; (?=Help) at its prompt lists the commands." + kCrLf);
      co_await Computer();
      co_return;
    case ComputerDetour::Question: {
      Say(std::string(kCrLf) + C(kBracket) + "A subspace message from the Federation is waiting." + kCrLf + C(kLabel) +
          "Play it now " + C(kText) + "(Y/N) " + C(kBracket) + "[N]" + C(kLabel) + " ? ");
      if (co_await Choice("YN", 'N') == 'Y')
        Say(C(kText) + "\"Traders are reminded that port theft is a crime. Fly safe.\"" + kCrLf);
      else
        Say(C(kText) + "Message kept for later." + kCrLf);
      co_return;
    }
    case ComputerDetour::None: break;
  }
  co_await Computer();
}

Task<> Game::Computer() {
  Say(std::string(kCrLf) + C(kNote) + "<Computer activated>" + kCrLf);
  for (;;) {
    ComputerPrompt();
    char k;
    // Carriage return, space, ESC (27) and NUL are swallowed here, so they cost no time and draw
    // no error. Letters are folded to upper case for the switch below.
    do {
      k = co_await Key();
      if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 'a' + 'A');
    } while (k == '\r' || k == ' ' || k == 27 || k == 0);
    // Byte 2 is STX, the start of the data mode sequence. It is handled before the time charge, so
    // opening the link is free.
    if (k == 2) {
      std::string tail;
      while (tail.size() < kDataModeTail.size()) tail += co_await Key();
      // Exactly as many keys as the tail has are read before comparing, and they are not
      // case-folded, so "zdata" fails. A wrong key early on still waits for the full five.
      if (tail == kDataModeTail)
        co_await DataMode();
      else
        Say(std::string(kCrLf) + C(kAlarm) + "Data link error." + kCrLf);
      continue;
    }
    // Each command costs 7, an unknown one too, and the floor of 0 keeps the remaining time from
    // going negative.
    time_left_ = std::max(0, time_left_ - 7);
    Say(std::string(" ") + C(kWhite) + k + kCrLf);
    switch (k) {
      case 'N':
        ansi_ = !ansi_;
        Say(C(kBracket) + "ANSI graphics are now " + (ansi_ ? "ON" : "OFF") + "." + kCrLf);
        break;
      case 'Q': Say(C(kNote) + "<Computer deactivated>" + kCrLf); co_return;
      case 'F': {
        Say(C(kLabel) + "Plot a course to which sector ? " + C(kValue));
        long to = co_await ReadNumber(4);
        // An invalid sector number is turned into an empty path without asking u_, so it gets the
        // same refusal as an unreachable sector.
        std::vector<int> path = Universe::valid(static_cast<int>(to)) ? u_.path(sector_, static_cast<int>(to))
                                                                      : std::vector<int>{};
        if (path.empty()) {
          Say(C(kAlarm) + "No course can be plotted there." + kCrLf);
          break;
        }
        std::string line;
        for (size_t i = 0; i < path.size(); ++i) line += (i ? " > " : "") + std::to_string(path[i]);
        // The path includes the starting sector, so 5 > 9 > 12 is 2 hops. The empty path has
        // already been turned away, which keeps the unsigned subtraction from wrapping.
        Say(C(kText) + "The shortest path (" + std::to_string(path.size() - 1) + " hops) is " + C(kValue) + line +
            kCrLf);
        break;
      }
      case 'R': {
        Say(C(kLabel) + "Port report for which sector ? " + C(kValue));
        long s = co_await ReadNumber(4);
        PortReport(static_cast<int>(s));
        break;
      }
      case '?':
        Say(C(kText) + "  N  switch ANSI graphics on or off   F  plot a course" + kCrLf +
            "  R  port report for a sector        Q  leave the computer" + kCrLf);
        break;
      default: Say(C(kAlarm) + "Unknown computer command; press ? for the list." + kCrLf);
    }
  }
}

void Game::PortReport(int s) {
  // The range test must come first, because it guards the index into u_. Unlike PortListing, this
  // report does not restock, so it shows the amounts as the last Restock left them.
  if (!Universe::valid(s) || !u_[s].has_port) {
    Say(C(kAlarm) + "No port is known there." + kCrLf);
    return;
  }
  const Port& p = u_[s].port;
  Say(C(kBracket) + p.name + ", Class " + std::to_string(p.port_class) + " (" + p.pattern() + ")" + kCrLf +
      CommerceTable(p));
}

// Data mode speaks plain text whatever the ANSI setting: it is read by programs.
// Its listings hold no colon; the colon is its prompt alone.
Task<> Game::DataMode() {
  // The colon goes out last, after a complete answer, so a reading program can take it as the sign
  // that the next command may be sent. Q sends none because the link is gone.
  Say(std::string(kCrLf) + "DATA LINK OPEN" + kCrLf + ":");
  for (;;) {
    char k = co_await Key();
    if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 'a' + 'A');
    switch (k) {
      case 'I':
        Say(std::string("I") + kCrLf);
        WarpIndex();
        Say(":");
        break;
      case 'R':
        Say(std::string("R") + kCrLf);
        PortListing();
        Say(":");
        break;
      case '?': Say(std::string("?") + kCrLf + "I warp index, R port listing, Q close the link" + kCrLf + ":"); break;
      case 'Q': Say(std::string("Q") + kCrLf + "DATA LINK CLOSED" + kCrLf); co_return;
      // Unknown keys get neither an echo nor a new prompt.
      default: break;
    }
  }
}

void Game::WarpIndex() {
  std::string t = "WARPS " + std::to_string(kSectors) + kCrLf;
  for (int s = 1; s <= kSectors; ++s) {
    // Sector numbers are formatted to width 4 and each warp to width 5, so a line's length tells
    // how many warps it holds.
    t += Right(std::to_string(s), 4);
    for (int w : u_[s].warps) t += Right(std::to_string(w), 5);
    t += kCrLf;
  }
  Say(t + "END WARPS" + kCrLf);
}

void Game::PortListing() {
  // The rows are gathered before anything is said, because the header line carries the port count,
  // known only at the end.
  std::string body;
  int count = 0;
  for (int s = 1; s <= kSectors; ++s) {
    if (!u_[s].has_port) continue;
    Port& p = u_[s].port;
    // Stock grows only when Restock is called, so the listing brings each port up to date first.
    // This changes the port itself, not a copy.
    Restock(p);
    ++count;
    body += Right(std::to_string(s), 4) + Right(std::to_string(p.port_class), 2);
    for (int c = 0; c < kCommodities; ++c)
      body += std::string(" ") + (p.buys[c] ? 'B' : 'S') + Right(std::to_string(p.amount[c]), 5) +
              Right(std::to_string(p.percent(c)), 4);
    body += kCrLf;
  }
  Say("PORTS " + std::to_string(count) + kCrLf + body + "END PORTS" + kCrLf);
}

Task<> Game::Gazetteer() {
  // Lines are collected before printing so that pages are counted in lines, not sectors: one
  // sector can add up to three lines or none.
  std::vector<std::string> lines;
  for (int s = 1; s <= kSectors; ++s) {
    const Sector& sec = u_[s];
    std::string n = Right(std::to_string(s), 4);
    if (sec.has_port) lines.push_back(n + " PORT     " + std::to_string(sec.port.port_class) + " " + sec.port.name);
    if (!sec.planet.empty()) lines.push_back(n + " PLANET   " + sec.planet);
    if (sec.fighters > 0) lines.push_back(n + " FIGHTERS " + std::to_string(sec.fighters));
  }
  Say(std::string(kCrLf) + C(kBracket) + "<Gazetteer of Known Space>" + kCrLf + kCrLf + C(kLabel) +
      "SECT KIND     DETAILS" + kCrLf + C(kText));
  for (size_t i = 0; i < lines.size(); ++i) {
    // The pause comes before a line, not after one. With a page of 20 it falls before the 21st and
    // 41st lines, and a list of exactly 20 ends without one. page_lines must not be zero, as it is
    // the divisor.
    if (i > 0 && i % static_cast<size_t>(opt_.page_lines) == 0) {
      Say(C(kWhite) + "[PAUSE]");
      co_await Key();
      // Seven blanks cover the seven characters of "[PAUSE]", and the second carriage return lets
      // the next line start in the first column.
      Say("\r       \r" + C(kText));
    }
    Say(lines[i] + kCrLf);
  }
  Say(std::string("END GAZETTEER") + kCrLf);
}

}  // namespace gamesim
