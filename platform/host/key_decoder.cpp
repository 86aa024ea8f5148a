#include "platform/host/key_decoder.h"

#include <iterator>

#include "platform/base/extended_keys.h"
#include "platform/base/glyphs.h"

namespace dorvane {

namespace {

constexpr char kEsc = 27;

struct Builtin {
  const char* sequence;
  int scan;
};

// What terminals send with and without keypad-transmit mode.
constexpr Builtin kBuiltins[] = {
    {"\x1b[A", scan::kUp},    {"\x1bOA", scan::kUp},       {"\x1b[B", scan::kDown},  {"\x1bOB", scan::kDown},
    {"\x1b[C", scan::kRight}, {"\x1bOC", scan::kRight},    {"\x1b[D", scan::kLeft},  {"\x1bOD", scan::kLeft},
    {"\x1b[H", scan::kHome},  {"\x1bOH", scan::kHome},     {"\x1b[1~", scan::kHome}, {"\x1b[7~", scan::kHome},
    {"\x1b[F", scan::kEnd},   {"\x1bOF", scan::kEnd},      {"\x1b[4~", scan::kEnd},  {"\x1b[8~", scan::kEnd},
    {"\x1b[2~", scan::kIns},  {"\x1b[3~", scan::kDel},     {"\x1b[5~", scan::kPgUp}, {"\x1b[6~", scan::kPgDn},
    {"\x1bOP", scan::kF1},    {"\x1bOQ", scan::kF2},       {"\x1bOR", scan::kF3},    {"\x1bOS", scan::kF4},
    {"\x1b[11~", scan::kF1},  {"\x1b[12~", scan::kF2},     {"\x1b[13~", scan::kF3},  {"\x1b[14~", scan::kF4},
    {"\x1b[[A", scan::kF1},   {"\x1b[[B", scan::kF2},      {"\x1b[[C", scan::kF3},   {"\x1b[[D", scan::kF4},
    {"\x1b[[E", scan::kF5},   {"\x1b[15~", scan::kF5},     {"\x1b[17~", scan::kF6},  {"\x1b[18~", scan::kF7},
    {"\x1b[19~", scan::kF8},  {"\x1b[20~", scan::kF9},     {"\x1b[21~", scan::kF10}, {"\x1b[23~", scan::kF11},
    {"\x1b[24~", scan::kF12}, {"\x1b[Z", scan::kShiftTab},
};

// No key sequence is longer; a longer run of parameter bytes is not a key.
constexpr size_t kLongestSequence = 32;

// Length of a complete ESC [ ... final or ESC O x at the start of s; 0 when
// s holds none, -1 when it holds the start of one.
long ControlSequenceLength(std::string_view s) {
  if (s.size() < 2 || s[0] != kEsc || (s[1] != '[' && s[1] != 'O')) return 0;
  // ESC O takes one final byte, after a modifier in old xterms (ESC O 5 P).
  const bool ss3 = s[1] == 'O';
  for (size_t i = 2; i < s.size(); ++i) {
    if (ss3 && (s[i] < '0' || s[i] > '9')) return static_cast<long>(i + 1);
    if (i >= kLongestSequence) return 0;
    const auto b = static_cast<uint8_t>(s[i]);
    if (b >= 0x40 && b <= 0x7E) return static_cast<long>(i + 1);
    if (b < 0x20 || b > 0x3F) return 0;  // not a key sequence after all
  }
  return -1;
}

// Length of the UTF-8 character that lead byte b begins, 0 when b cannot begin one.
size_t Utf8Length(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

struct CursorCodes {
  int plain, ctrl, alt;
};
constexpr CursorCodes kCursorCodes[] = {
    {scan::kUp, scan::kCtrlUp, scan::kAltUp},       {scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {scan::kLeft, scan::kCtrlLeft, scan::kAltLeft}, {scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {scan::kHome, scan::kCtrlHome, scan::kAltHome}, {scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {scan::kPgUp, scan::kCtrlPgUp, scan::kAltPgUp}, {scan::kPgDn, scan::kCtrlPgDn, scan::kAltPgDn},
    {scan::kIns, scan::kCtrlIns, scan::kAltIns},    {scan::kDel, scan::kCtrlDel, scan::kAltDel},
};

// The key that the final byte of ESC [ 1 ; N x or ESC O N x names.
int FinalByteKey(char final) {
  switch (final) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': return scan::kF1;
    case 'Q': return scan::kF2;
    case 'R': return scan::kF3;
    case 'S': return scan::kF4;
    default: return 0;
  }
}

// The key that the number n of ESC [ n ; N ~ names.
int TildeKey(int n) {
  // vt220 numbers, from 11: F1 to F5, a gap, F6 to F10, a gap, F11 and F12.
  // clang-format off
  static constexpr int kFunction[] = {scan::kF1, scan::kF2, scan::kF3, scan::kF4, scan::kF5, 0,
                                      scan::kF6, scan::kF7, scan::kF8, scan::kF9, scan::kF10, 0,
                                      scan::kF11, scan::kF12};
  // clang-format on
  switch (n) {
    case 1:
    case 7: return scan::kHome;
    case 2: return scan::kIns;
    case 3: return scan::kDel;
    case 4:
    case 8: return scan::kEnd;
    case 5: return scan::kPgUp;
    case 6: return scan::kPgDn;
    default: return n >= 11 && n <= 24 ? kFunction[n - 11] : 0;
  }
}

// Reads a decimal number of at most three digits at s[*at]; -1 when none.
int ReadNumber(std::string_view s, size_t* at) {
  int n = 0;
  size_t digits = 0;
  while (*at < s.size() && s[*at] >= '0' && s[*at] <= '9' && digits < 3) {
    n = n * 10 + (s[*at] - '0');
    ++*at;
    ++digits;
  }
  return digits > 0 ? n : -1;
}

}  // namespace

int ModifiedScanCode(int plain, int modifiers) {
  const bool alt = modifiers & (modifier::kAlt | modifier::kMeta), ctrl = modifiers & modifier::kCtrl,
             shift = modifiers & modifier::kShift;
  if (plain >= scan::kF1 && plain <= scan::kF10) {
    const int n = plain - scan::kF1;
    return alt ? scan::kAltF1 + n : ctrl ? scan::kCtrlF1 + n : shift ? scan::kShiftF1 + n : plain;
  }
  if (plain == scan::kF11 || plain == scan::kF12) {
    const int n = plain == scan::kF12;
    return alt ? scan::kAltF11 + n : ctrl ? scan::kCtrlF11 + n : shift ? scan::kShiftF11 + n : plain;
  }
  for (const CursorCodes& c : kCursorCodes) {
    if (c.plain == plain) return alt ? c.alt : ctrl ? c.ctrl : plain;
  }
  return 0;
}

std::string ModifiedSequenceKey(std::string_view s) {
  if (s.size() < 4 || s[0] != kEsc) return "";
  const char final = s.back();
  const std::string_view body = s.substr(2, s.size() - 3);
  size_t at = 0;
  int key = 0, modifiers = -1;
  if (s[1] == 'O') {
    modifiers = ReadNumber(body, &at);
    key = FinalByteKey(final);
  } else if (s[1] == '[') {
    const int n = ReadNumber(body, &at);
    if (at >= body.size() || body[at] != ';') return "";
    ++at;
    modifiers = ReadNumber(body, &at);
    key = final == '~' ? TildeKey(n) : n == 1 ? FinalByteKey(final) : 0;
  }
  if (at != body.size() || key == 0 || modifiers < 1 || modifiers > 16) return "";
  const int code = ModifiedScanCode(key, modifiers - 1);
  return code > 0 ? ExtendedKey(code) : "";
}

int AltScanCode(char c) {
  static constexpr const char* kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int kFirst[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; kRows[r][i]; ++i) {
      if (kRows[r][i] == c) return kFirst[r] + i;
    }
  }
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  return 0;
}

KeyDecoder::KeyDecoder(bool utf8) : utf8_(utf8) {
  for (const Builtin& b : kBuiltins) sequences_.emplace(b.sequence, ExtendedKey(b.scan));
}

void KeyDecoder::add(std::string_view host_sequence, std::string key) {
  // Only escape sequences need a table; single bytes decode by themselves.
  if (host_sequence.size() < 2 || host_sequence.size() > kLongestSequence || host_sequence[0] != kEsc) return;
  sequences_[std::string(host_sequence)] = std::move(key);
}

void KeyDecoder::feed(std::string_view bytes, long now_ms) {
  if (bytes.empty()) return;
  last_byte_ms_ = now_ms;
  if (start_ > 0 && start_ * 2 >= pending_.size()) {
    pending_.erase(0, start_);
    start_ = 0;
  }
  pending_ += bytes;
}

KeyDecoder::Match KeyDecoder::lookup(std::string* key, size_t* length) const {
  // Host sequences never begin with another one, so the only one that can
  // begin the pending bytes is the last one not above them; and the bytes
  // begin a longer one only if the first one above them does. A lookup is a
  // search of the table, whatever its size.
  const std::string_view pending = rest().substr(0, kLongestSequence);
  const auto above = sequences_.upper_bound(pending);
  if (above != sequences_.begin()) {
    const auto& [sequence, found] = *std::prev(above);
    if (pending.starts_with(sequence)) {
      *key = found;
      *length = sequence.size();
      return Match::Key;
    }
  }
  if (above != sequences_.end() && std::string_view(above->first).starts_with(pending)) return Match::Prefix;
  return Match::None;
}

int KeyDecoder::delay_ms() const {
  // Three bytes or more of a sequence were not typed by hand: the rest is
  // on its way (a slow link may split it), so it gets longer.
  const std::string_view pending = rest();
  return pending.size() >= 3 && pending[0] == kEsc ? kSequenceDelayMs : kEscDelayMs;
}

size_t KeyDecoder::decide(long now_ms, std::string* key) const {
  key->clear();
  const std::string_view pending = rest();
  if (pending.empty()) return 0;
  const bool waited = now_ms - last_byte_ms_ >= delay_ms();
  const auto first = static_cast<uint8_t>(pending[0]);
  if (first == kEsc) {
    if (pending.size() == 1) {
      if (!waited) return 0;
      *key = "\x1b";  // a lone Esc
      return 1;
    }
    size_t length = 0;
    const Match match = lookup(key, &length);
    if (match == Match::Key) return length;
    if (match == Match::Prefix && !waited) return 0;
    const long sequence = ControlSequenceLength(pending);
    if (sequence > 0) {
      // A key with modifiers, or one we do not know: dropped whole.
      *key = ModifiedSequenceKey(pending.substr(0, static_cast<size_t>(sequence)));
      return static_cast<size_t>(sequence);
    }
    if (sequence < 0 && pending.size() >= 3 && waited) {
      key->clear();  // the broken start of a sequence: dropped whole
      return pending.size();
    }
    if (sequence < 0 && !waited) return 0;
    if (const int alt = AltScanCode(pending[1])) {
      *key = ExtendedKey(alt);
      return 2;
    }
    *key = "\x1b";  // Esc, then the next byte as a key of its own
    return 1;
  }
  if (first == 127) {  // the terminal's Backspace
    *key = "\x08";
    return 1;
  }
  if (first >= 0x80 && utf8_) {
    const size_t length = Utf8Length(first);
    if (length == 0) return 1;  // a stray byte: dropped
    for (size_t i = 1; i < length && i < pending.size(); ++i) {
      if ((static_cast<uint8_t>(pending[i]) & 0xC0) != 0x80) return i;  // broken: dropped
    }
    if (pending.size() < length) return waited ? pending.size() : 0;
    char32_t u = first & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) u = (u << 6) | (static_cast<uint8_t>(pending[i]) & 0x3F);
    if (const int b = Cp437FromUnicode(u); b >= 0) *key = std::string(1, static_cast<char>(b));
    return length;
  }
  *key = std::string(1, pending[0]);
  return 1;
}

std::string KeyDecoder::take(long now_ms) {
  std::string key;
  while (!empty()) {
    const size_t used = decide(now_ms, &key);
    if (used == 0) return "";
    start_ += used;
    if (!key.empty()) return key;
  }
  return "";
}

std::string KeyDecoder::take_decided() { return take(last_byte_ms_); }

std::string_view KeyDecoder::take_plain(size_t max) {
  const std::string_view pending = rest().substr(0, max);
  size_t n = 0;
  for (; n < pending.size(); ++n) {
    const auto b = static_cast<uint8_t>(pending[n]);
    if (b == 0 || b == kEsc || b >= 127) break;
  }
  start_ += n;
  return pending.substr(0, n);
}

bool KeyDecoder::ready(long now_ms) const {
  std::string key;
  return !empty() && decide(now_ms, &key) > 0;
}

int KeyDecoder::timeout_ms(long now_ms) const {
  if (empty() || ready(now_ms)) return -1;
  const long left = last_byte_ms_ + delay_ms() - now_ms;
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace dorvane
