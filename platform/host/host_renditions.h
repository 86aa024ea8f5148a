#pragma once
// The text that gives the user's terminal a DOS attribute (the 16 colours,
// blink), and the shortest change from one attribute to the next.
#include <array>
#include <string>

namespace dorvane {

// The pieces of the terminal's description the renditions are built from.
struct RenditionTexts {
  int colours = 0;                 // terminfo's colors, -1 or 0 for none
  bool back_colour_erase = false;  // bce
  std::string sgr0, bold, blink, rev;
  std::array<std::string, 16> setaf;  // setaf with each colour filled in
  std::array<std::string, 8> setab;
};

class HostRenditions {
 public:
  // Builds the text of every attribute from what the terminal has.
  void load(const RenditionTexts& texts);

  // True when the change from `from` to `to` starts with sgr0, which on some
  // terminals also leaves the line-drawing set.
  bool starts_over(int from, int to) const;
  // Appends what turns attribute `from` (-1: not known) into `to`.
  void append_change(std::string& out, int from, int to) const;

  // In colour with a background-colour erase: a blank erased shows the
  // current background, as a written blank does.
  bool erases_in_colour() const { return colour_ && back_colour_erase_; }

 private:
  int foreground_index(int attr) const;
  static int background_index(int attr);
  bool needs_bold(int attr) const;

  int colours_ = 0;
  bool colour_ = false, back_colour_erase_ = false;
  std::array<std::string, 16> foreground_;
  std::array<std::string, 8> background_;
  std::array<std::string, 256> whole_;
};

}  // namespace dorvane
