#include "platform/host/host_renditions.h"

namespace dorvane {

namespace {
// DOS colour (IBM order: blue 1, green 2, red 4) to ANSI colour (red 1, green 2, blue 4).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr bool Bright(int attr) { return attr & 0x08; }
constexpr bool Blinking(int attr) { return attr & 0x80; }
}  // namespace

void HostRenditions::load(const RenditionTexts& texts) {
  colours_ = texts.colours;
  colour_ = colours_ >= 8 && !texts.setaf[0].empty();
  back_colour_erase_ = texts.back_colour_erase;
  foreground_ = texts.setaf;
  background_ = texts.setab;
  for (int attr = 0; attr < 256; ++attr) {
    std::string& s = whole_[attr];
    s = texts.sgr0;
    if (needs_bold(attr)) s += texts.bold;
    if (Blinking(attr)) s += texts.blink;
    if (colour_) {
      s += foreground_[foreground_index(attr)];
      s += background_[background_index(attr)];
    } else if ((attr & 0x70) != 0 && (attr & 7) == 0) {
      s += texts.rev;
    }
  }
}

int HostRenditions::foreground_index(int attr) const {
  return kAnsiColour[attr & 7] + (Bright(attr) && colours_ >= 16 ? 8 : 0);
}
int HostRenditions::background_index(int attr) { return kAnsiColour[(attr >> 4) & 7]; }
// Eight colours give a bright foreground only as bold.
bool HostRenditions::needs_bold(int attr) const { return Bright(attr) && !(colour_ && colours_ >= 16); }

// Bold and blink end only with sgr0; colours can change on their own.
bool HostRenditions::starts_over(int from, int to) const {
  return from < 0 || !colour_ || needs_bold(from) != needs_bold(to) || Blinking(from) != Blinking(to);
}

void HostRenditions::append_change(std::string& out, int from, int to) const {
  if (starts_over(from, to)) {
    out += whole_[to];
    return;
  }
  if (foreground_index(from) != foreground_index(to)) out += foreground_[foreground_index(to)];
  if (background_index(from) != background_index(to)) out += background_[background_index(to)];
}

}  // namespace dorvane
