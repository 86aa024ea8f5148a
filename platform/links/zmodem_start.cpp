#include "platform/links/zmodem_start.h"

namespace dorvane {
namespace {

constexpr char kPad = '*';
constexpr char kZdle = 0x18;
// "*" or "**", ZDLE, 'B', then the type, four flag bytes and the CRC, each
// byte two hex digits.
constexpr size_t kHexDigits = 14;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // lrzsz and every sender we know write lower case only
}

size_t PadsOf(const std::string& h) { return h.size() > 1 && h[1] == kPad ? 2 : 1; }

ZmodemStart StartOf(const std::string& h) {
  const size_t hex = PadsOf(h) + 2;
  std::string bytes;
  for (size_t i = hex; i + 1 < h.size(); i += 2) bytes += static_cast<char>(HexValue(h[i]) * 16 + HexValue(h[i + 1]));
  if (Crc16(bytes) != 0) return ZmodemStart::kNone;
  if (bytes[0] == 0) return ZmodemStart::kBoardSends;     // ZRQINIT
  if (bytes[0] == 1) return ZmodemStart::kBoardReceives;  // ZRINIT
  return ZmodemStart::kNone;
}

}  // namespace

const std::string_view kZfin =
    "**\x18"
    "B0800000000022d";

std::string_view AfterSessionEnd(std::string_view bytes) {
  for (;;) {
    size_t pads = 0;
    while (pads < bytes.size() && bytes[pads] == kPad) ++pads;
    if (pads > 0 && bytes.substr(pads).substr(0, kZfin.size() - 2) == kZfin.substr(2)) {
      bytes.remove_prefix(pads + kZfin.size() - 2);
    } else if (bytes.substr(0, 2) == "OO") {
      bytes.remove_prefix(2);
    } else if (!bytes.empty() &&
               (bytes[0] == '\r' || bytes[0] == '\n' || bytes[0] == '\x8a' || bytes[0] == '\x11' || bytes[0] == '\0')) {
      bytes.remove_prefix(1);
    } else {
      return bytes;
    }
  }
}

unsigned Crc16(std::string_view bytes, unsigned crc) {
  for (char c : bytes) {
    crc ^= static_cast<unsigned>(static_cast<unsigned char>(c)) << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
    crc &= 0xFFFF;
  }
  return crc;
}

// held_ may still grow into a header.
bool ZmodemStartWatch::viable() const {
  const std::string& h = held_;
  if (h.empty() || h[0] != kPad) return false;
  size_t i = 1;
  if (i < h.size() && h[i] == kPad) ++i;
  if (i == h.size()) return true;
  if (h[i++] != kZdle) return false;
  if (i == h.size()) return true;
  if (h[i++] != 'B') return false;
  // The type's first digit is 0 for both starts; its second 0 or 1.
  if (i < h.size() && h[i] != '0') return false;
  if (i + 1 < h.size() && h[i + 1] != '0' && h[i + 1] != '1') return false;
  for (; i < h.size(); ++i)
    if (HexValue(h[i]) < 0) return false;
  return h.size() <= PadsOf(h) + 2 + kHexDigits;
}

ZmodemStartWatch::Seen ZmodemStartWatch::scan(std::string_view bytes) {
  Seen seen;
  // What was held is looked at again in front of the new bytes; its first
  // `already` bytes are on the screen.
  const std::string pending = held_ + std::string(bytes);
  const size_t already = shown_;
  held_.clear();
  shown_ = 0;
  size_t i = 0;
  while (i < pending.size()) {
    const bool was_shown = i < already;
    const char c = pending[i++];
    if (held_.empty() && c != kPad) {
      if (!was_shown) seen.text += c;
      continue;
    }
    held_ += c;
    if (was_shown) ++shown_;
    const bool fits = viable();
    const bool complete = fits && held_.size() == PadsOf(held_) + 2 + kHexDigits;
    if (fits && !complete) continue;
    if (complete) {
      if (ZmodemStart start = StartOf(held_); start != ZmodemStart::kNone) {
        seen.start = start;
        seen.lead = held_ + pending.substr(i);
        held_.clear();
        shown_ = 0;
        return seen;
      }
    }
    // Not a header after all: its first byte is text, and a header may
    // begin at any byte after it.
    const size_t begin = i - held_.size();
    if (begin >= already) seen.text += pending[begin];
    held_.clear();
    shown_ = 0;
    i = begin + 1;
  }
  // A read that ends inside the pads shows them now.
  if (!held_.empty() && held_.find(kZdle) == std::string::npos) {
    seen.text += held_.substr(shown_);
    shown_ = held_.size();
  }
  return seen;
}

void ZmodemStartWatch::reset() {
  held_.clear();
  shown_ = 0;
}

}  // namespace dorvane
