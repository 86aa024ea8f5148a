#pragma once
// The game itself, independent of any transport: bytes in, bytes out. Its
// code reads as the game's own sequential logic; every wait for a key
// suspends it until receive() brings the next byte.
#include <array>
#include <coroutine>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "sim/options.h"
#include "sim/rng.h"
#include "sim/task.h"
#include "sim/universe.h"

namespace gamesim {

class Game {
 public:
  explicit Game(Options options);
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // The greeting up to the first command prompt; sent once. receive() sends
  // it first by itself when nobody asked for it yet.
  std::string connect();
  // Feeds received bytes; returns everything the game answered to them.
  std::string receive(std::string_view bytes);

  // What tests look at.
  const Universe& universe() const { return u_; }
  int sector() const { return sector_; }
  long credits() const { return credits_; }
  long experience() const { return experience_; }
  int turns() const { return turns_; }
  bool ansi() const { return ansi_; }
  // The player has quit the game (and been said goodbye to) at least once.
  bool player_left() const { return player_left_; }
  const std::array<int, 3>& cargo() const { return cargo_; }
  int interruptions() const { return interruptions_; }

 private:
  // Waiting for input.
  struct KeyAwaiter {
    Game& g;
    bool await_ready() const { return !g.input_.empty(); }
    void await_suspend(std::coroutine_handle<> h) { g.waiting_ = h; }
    char await_resume() {
      char c = g.input_.front();
      g.input_.pop_front();
      return c;
    }
  };
  KeyAwaiter Key() { return KeyAwaiter{*this}; }
  // A typed line (digits and commas), echoed, ended by CR; max characters.
  Task<std::string> ReadLine(size_t max);
  // A typed number; -1 for an empty line.
  Task<long> ReadNumber(size_t max);
  // A key out of `allowed` (upper-cased); CR gives `dflt` when it is not 0.
  Task<char> Choice(std::string_view allowed, char dflt);

  // Output.
  void Say(std::string_view text) { out_ += text; }
  std::string C(const char* sgr) const;  // a colour sequence, or nothing with the setting off
  void CommandPrompt();
  void ComputerPrompt();
  std::string TimeLeft() const;

  // The game.
  Task<> Play();
  void Greeting();
  void ShowSector(bool redisplay);
  void ShowInfo();
  void ShowHelp();
  Task<bool> ConfirmQuit();
  Task<int> ReadSector(char first);

  // Ports (game_port.cpp).
  Task<> PortMenu();
  Task<> Trade();
  Task<> SellToPort(int c);
  Task<> BuyFromPort(int c);
  Task<long> Haggle(bool port_buys, long limit, long first_price);  // agreed price, -1 none
  Task<> Rob();
  Task<> Steal();
  void Restock(Port& p);
  long UnitPrice(const Port& p, int c) const;
  std::string CommerceTable(const Port& p) const;
  int EmptyHolds() const { return holds_ - cargo_[0] - cargo_[1] - cargo_[2]; }

  // Moving (game_travel.cpp).
  Task<> Move(int target);
  Task<bool> Hop(int to);  // false: the trip ends here
  Task<> Encounter(int retreat_to);
  bool FerrengiNow(bool after_question);

  // Unsolicited lines (game_interrupt.cpp).
  void Interrupt(std::string& reply);
  std::string UnsolicitedLine();

  // The computer and the listings (game_computer.cpp).
  Task<> ComputerDetour();
  Task<> Computer();
  Task<> DataMode();
  void WarpIndex();
  void PortListing();
  Task<> Gazetteer();
  void PortReport(int s);

  Options opt_;
  Universe u_;
  Rng rng_;
  Rng interrupt_rng_;  // apart from rng_, so that interruptions change no event
  int interruptions_ = 0;

  int sector_;
  int holds_;
  std::array<int, 3> cargo_{};
  long credits_;
  int turns_;
  int turns_used_ = 0;
  long experience_;
  int alignment_ = 0;
  int blown_up_ = 0;
  bool ansi_;
  int time_left_ = 3600;

  int moves_ = 0;
  bool ferrengi_pending_ = false;
  int steals_ = 0;
  int detours_left_;
  int haggles_ = 0;

  std::deque<char> input_;
  std::coroutine_handle<> waiting_;
  bool last_was_cr_ = false;
  bool connected_ = false;
  bool player_left_ = false;
  bool frozen_ = false;  // --freeze-after has struck
  std::string out_;
  Task<> play_;
};

}  // namespace gamesim
