#pragma once
// Turns the bytes a terminal sends for keys into the keys poll-key delivers:
// one byte for an ordinary key, byte 0 + the PC scan code for function,
// cursor and Alt keys. Pure: bytes and the time in, keys out.
#include <map>
#include <string>
#include <string_view>

namespace dorvane {

class KeyDecoder {
 public:
  // How long an ESC waits for the rest of a key before it counts as Esc.
  static constexpr int kEscDelayMs = 25;
  // How long the rest of a begun escape sequence may take before it is dropped.
  static constexpr int kSequenceDelayMs = 250;

  // utf8: typed characters arrive UTF-8 encoded and are turned into their
  // code page 437 bytes (characters code page 437 lacks are dropped).
  explicit KeyDecoder(bool utf8 = true);

  // Adds a host key sequence (from terminfo: kf1, khome, ...) on top of the
  // built-in ones for xterm, tmux, screen, rxvt and the Linux console.
  void add(std::string_view host_sequence, std::string key);

  void feed(std::string_view bytes, long now_ms);
  // The next key, "" when no key is complete yet.
  std::string take(long now_ms);
  // The next key when its bytes alone decide it, "" otherwise (take() then
  // decides with the time): a paste's keys need no clock read each.
  std::string take_decided();
  // The keys next in line while each is its own one byte (not 0, Esc,
  // Backspace or the start of a character), at most max: a paste's text
  // taken whole. Valid until the next feed().
  std::string_view take_plain(size_t max);
  // True when take() would give a key.
  bool ready(long now_ms) const;
  // Milliseconds until a half-received key must be decided, -1 when none.
  int timeout_ms(long now_ms) const;
  bool empty() const { return start_ == pending_.size(); }

 private:
  enum class Match { Key, Prefix, None };
  Match lookup(std::string* key, size_t* length) const;
  // Decides the pending bytes: a key (possibly ""), and how many bytes it used;
  // 0 bytes when they must wait for more.
  size_t decide(long now_ms, std::string* key) const;
  int delay_ms() const;
  // The bytes not yet decoded.
  std::string_view rest() const { return std::string_view(pending_).substr(start_); }

  bool utf8_;
  // Decoded keys leave by moving start_, so a paste of any size is decoded
  // in time linear in its length; the used front goes now and then.
  std::string pending_;
  size_t start_ = 0;
  // A half-received key is decided once the terminal has sent nothing more
  // for the delay: it sends a key's bytes in one burst.
  long last_byte_ms_ = 0;
  std::map<std::string, std::string, std::less<>> sequences_;
};

// The scan code poll-key gives for Alt with letter or digit c, 0 for none.
int AltScanCode(char c);

// Modifiers as xterm numbers them: its parameter is 1 + their sum.
namespace modifier {
inline constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;
}
// The scan code a PC keyboard gives for a function or cursor key (its plain
// scan code) held with modifiers, 0 when plain is neither. Alt goes before
// Ctrl before Shift, as in the BIOS; Shift leaves a cursor key as it is.
int ModifiedScanCode(int plain, int modifiers);

// The key an xterm-style sequence with a modifier parameter stands for
// (ESC [ 1 ; N A, ESC [ n ; N ~, ESC O N P), "" when it is none.
std::string ModifiedSequenceKey(std::string_view sequence);

}  // namespace dorvane
