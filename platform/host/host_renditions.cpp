#include "platform/host/host_renditions.h"

#include "platform/host/terminfo.h"

namespace dorvane {

namespace {
// DOS colour (IBM order: blue 1, green 2, red 4) to ANSI colour (red 1, green 2, blue 4).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr bool Bright(int attr) { return attr & 0x08; }
constexpr bool Blinking(int attr) { return attr & 0x80; }
}  // namespace

void HostRenditions::load() {
  // Texts built for an earlier terminal are built again when next used.
  have_foreground_.reset();
  have_background_.reset();
  have_whole_.reset();
  colours_ = terminfo::Number("colors");
  sgr0_ = terminfo::String("sgr0");
  bold_ = terminfo::String("bold");
  blink_ = terminfo::String("blink");
  rev_ = terminfo::String("rev");
  colour_ = colours_ >= 8 && !terminfo::String("setaf").empty();
  back_colour_erase_ = terminfo::Flag("bce");
}

int HostRenditions::foreground_index(int attr) const {
  return kAnsiColour[attr & 7] + (Bright(attr) && colours_ >= 16 ? 8 : 0);
}
int HostRenditions::background_index(int attr) { return kAnsiColour[(attr >> 4) & 7]; }
// Eight colours give a bright foreground only as bold.
bool HostRenditions::needs_bold(int attr) const { return Bright(attr) && !(colour_ && colours_ >= 16); }

const std::string& HostRenditions::foreground(int index) {
  if (!have_foreground_[index]) foreground_[index] = terminfo::Parameterized("setaf", index);
  have_foreground_[index] = true;
  return foreground_[index];
}

const std::string& HostRenditions::background(int index) {
  if (!have_background_[index]) background_[index] = terminfo::Parameterized("setab", index);
  have_background_[index] = true;
  return background_[index];
}

const std::string& HostRenditions::whole(int attr) {
  std::string& s = whole_[attr];
  if (have_whole_[attr]) return s;
  have_whole_[attr] = true;
  s = sgr0_;
  if (needs_bold(attr)) s += bold_;
  if (Blinking(attr)) s += blink_;
  if (colour_) {
    s += foreground(foreground_index(attr));
    s += background(background_index(attr));
  } else if ((attr & 0x70) != 0 && (attr & 7) == 0) {
    s += rev_;
  }
  return s;
}

// Bold and blink end only with sgr0; colours can change on their own.
bool HostRenditions::starts_over(int from, int to) const {
  return from < 0 || !colour_ || needs_bold(from) != needs_bold(to) || Blinking(from) != Blinking(to);
}

void HostRenditions::append_change(std::string& out, int from, int to) {
  if (starts_over(from, to)) {
    out += whole(to);
    return;
  }
  if (foreground_index(from) != foreground_index(to)) out += foreground(foreground_index(to));
  if (background_index(from) != background_index(to)) out += background(background_index(to));
}

}  // namespace dorvane
