#pragma once
// The text that gives the user's terminal a DOS attribute (the 16 colours,
// blink): from terminfo, each piece looked up when first needed, and the
// shortest change from one attribute to the next.
#include <array>
#include <bitset>
#include <string>

namespace dorvane {

class HostRenditions {
 public:
  // After terminfo is loaded: what the terminal has.
  void load();

  // True when the change from `from` to `to` starts with sgr0, which on some
  // terminals also leaves the line-drawing set.
  bool starts_over(int from, int to) const;
  // Appends what turns attribute `from` (-1: not known) into `to`.
  void append_change(std::string& out, int from, int to);

  // In colour with a background-colour erase: a blank erased shows the
  // current background, as a written blank does.
  bool erases_in_colour() const { return colour_ && back_colour_erase_; }

 private:
  int foreground_index(int attr) const;
  static int background_index(int attr);
  bool needs_bold(int attr) const;
  const std::string& foreground(int index);
  const std::string& background(int index);
  const std::string& whole(int attr);

  int colours_ = 0;
  bool colour_ = false, back_colour_erase_ = false;
  std::string sgr0_, bold_, blink_, rev_;
  std::array<std::string, 16> foreground_;
  std::array<std::string, 8> background_;
  std::bitset<16> have_foreground_;
  std::bitset<8> have_background_;
  std::array<std::string, 256> whole_;
  std::bitset<256> have_whole_;
};

}  // namespace dorvane
