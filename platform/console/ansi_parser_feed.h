#pragma once
// The parser's reading loop, for the parser's own virtual Handler and for
// the console's interpreter, which includes it so that its draws and
// sequences are called directly.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/console/ansi_parser.h"

namespace dorvane {

// Eight bytes looked at in one word, for the long runs of text. The first
// byte that matches is the lowest set byte of a mask on a little-endian
// machine.
namespace eight_bytes {

constexpr bool kUsable = std::endian::native == std::endian::little;
constexpr uint64_t kEach = 0x0101010101010101u;

inline uint64_t Load(const uint8_t* p) {
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}
// The high bit of the first byte below 32, among others.
inline uint64_t BelowBlank(uint64_t x) { return (x - kEach * 0x20) & ~x & kEach * 0x80; }
inline int FirstByte(uint64_t mask) { return std::countr_zero(mask) / 8; }
// The high bit of every byte that is not an ASCII digit (stops) and of
// every one that is neither a digit nor ";" (finals), from one pass: with
// "0" moved to 0, the bytes from 10 on are not digits, those from 12 on
// not ";" either, and of 10 and 11 (":" and ";") the even one is ":".
struct Stops {
  uint64_t stops;
  uint64_t finals;
};
inline Stops SequenceStops(uint64_t x) {
  const uint64_t y = x ^ kEach * '0';
  const uint64_t low = y & kEach * 0x7F;  // no carry from byte to byte below
  const uint64_t high = y & kEach * 0x80;
  const uint64_t stops = ((low + kEach * (0x80 - 10)) | high) & kEach * 0x80;
  const uint64_t past_semicolon = ((low + kEach * (0x80 - 12)) | high) & kEach * 0x80;
  return {stops, past_semicolon | (stops & ~(x << 7))};
}

}  // namespace eight_bytes

// The bytes that end a sequence: not controls, intermediates, quotes, or
// "<" to "?" (the ";" never comes here), looked up in one load.
inline constexpr std::array<bool, 256> kFinalBytes = [] {
  std::array<bool, 256> t{};
  for (int b = 0x30; b < 256; ++b) t[b] = b < '<' || b > '?';
  return t;
}();

template <class Sink>
void AnsiParser::feed_to(std::string_view bytes, Sink& handler) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    if (state_ != State::Ground) {
      p = sequence_bytes(p, end, handler);
      continue;
    }
    // Ordinary output until a sequence is left unfinished: nothing here
    // changes the state, so it is not looked at again.
    do {
      const uint8_t b = *p;
      if (b == kEsc) {
        if (const uint8_t* after = whole_sequence(p, end, handler)) {
          p = after;
          continue;
        }
        state_ = State::Escape;
        ++p;
        break;
      }
      if (IsControl(b)) {
        if constexpr (requires { handler.bells(size_t{}); }) {
          // A flood of bells is counted, not handled a byte at a time.
          if (b == kBell) {
            const uint8_t* after = bell_run_end(p + 1, end);
            handler.bells(static_cast<size_t>(after - p));
            p = after;
            continue;
          }
        }
        handler.control(b);
        ++p;
        continue;
      }
      if constexpr (eight_bytes::kUsable && requires { handler.draw_short(std::string_view(), uint64_t{}); }) {
        if (const uint8_t* after = short_run(p, end, handler)) {
          p = after;
          continue;
        }
      }
      const uint8_t* run = p;
      p = run_end(p + 1, end);
      handler.draw(std::string_view(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run)));
    } while (p < end);
  }
}

// A run of text that ends within the eight bytes at p, as the glyphs
// between colours do, handed over with those bytes as one word. nullptr
// for a longer one, or one with a control in it that is drawn.
template <class Sink>
const uint8_t* AnsiParser::short_run(const uint8_t* p, const uint8_t* end, Sink& handler) {
  if (end - p < 8) return nullptr;
  const uint64_t word = eight_bytes::Load(p);
  // The first byte is drawn, even one below blank: kept out of the test,
  // so that it cannot mark the bytes after it.
  const uint64_t low = eight_bytes::BelowBlank(word | 0x20);
  if (low == 0) return nullptr;
  const int n = eight_bytes::FirstByte(low);
  if (!((kEndsRun >> p[n]) & 1)) return nullptr;
  handler.draw_short(std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(n)), word);
  return p + n;
}

inline const uint8_t* AnsiParser::bell_run_end(const uint8_t* p, const uint8_t* end) {
  if constexpr (eight_bytes::kUsable) {
    while (end - p >= 8 && eight_bytes::Load(p) == eight_bytes::kEach * kBell) p += 8;
  }
  while (p < end && *p == kBell) ++p;
  return p;
}

// Where a run of text from p on ends: at a control the driver acts on, an
// ESC or the end.
inline const uint8_t* AnsiParser::run_end(const uint8_t* p, const uint8_t* end) {
  if constexpr (eight_bytes::kUsable) {
    while (end - p >= 8) {
      const uint64_t low = eight_bytes::BelowBlank(eight_bytes::Load(p));
      if (low == 0) {
        p += 8;
        continue;
      }
      p += eight_bytes::FirstByte(low);
      if ((kEndsRun >> *p) & 1) return p;
      ++p;  // a control the driver draws
    }
  }
  while (p < end && (*p >= 32 || !((kEndsRun >> *p) & 1))) ++p;
  return p;
}

// The usual sequence, whole in this piece, numbers and ";" only, in one
// pass with nothing kept between bytes. Anything else (a piece that ends
// inside it, quotes, "=" or "?", too many values, a control byte, the
// length limit) returns nullptr and is read by sequence_bytes from the ESC.
template <class Sink>
const uint8_t* AnsiParser::whole_sequence(const uint8_t* p, const uint8_t* end, Sink& handler) {
  if constexpr (eight_bytes::kUsable) {
    if (end - p >= 10 && p[1] == '[') {
      if (const uint8_t* after = short_sequence(p + 2, handler)) return after;
    }
  }
  if (end - p < 3 || p[1] != '[') return nullptr;
  const uint8_t* q = p + 2;
  const uint8_t* const limit = q + std::min(static_cast<size_t>(end - q), kMaxSequenceBytes);
  int count = 1, value = 0;
  for (; q < limit; ++q) {
    const unsigned digit = *q - static_cast<unsigned>('0');
    if (digit < 10) {
      value = std::min(AnsiSequence::kLargest, value * 10 + static_cast<int>(digit));
    } else if (*q == ';' && count < AnsiSequence::kMaxParameters) {
      seq_.parameters[count++ - 1] = value;
      value = 0;
    } else {
      break;
    }
  }
  if (q == limit) return nullptr;
  const uint8_t final = *q;
  if (final < 0x30 || final == ';' || (final >= '<' && final <= '?')) return nullptr;
  seq_.parameters[count - 1] = value;
  seq_.count = count;
  seq_.final = final;
  handler.sequence(seq_);
  return q + 1;
}

// Values of at most two digits, all within the eight bytes at q: what
// boards send for places and colours. Every value is read at once from one
// word, with no branch on a value's length or on the number of values.
// nullptr for anything else, which the byte loop of whole_sequence reads.
template <class Sink>
const uint8_t* AnsiParser::short_sequence(const uint8_t* q, Sink& handler) {
  using namespace eight_bytes;
  const uint64_t x = Load(q);
  const auto [stops, finals] = SequenceStops(x);
  if (finals == 0) return nullptr;  // the sequence goes on past the word
  const unsigned final_at = static_cast<unsigned>(std::countr_zero(finals)) - 7;  // its lowest bit
  const auto final = static_cast<uint8_t>(x >> final_at);
  const uint64_t through = finals ^ (finals - 1);  // the bits up to the final
  const uint64_t digits = ~stops & kEach * 0x80;
  const bool three_digits = (digits & digits << 8 & digits << 16 & through) != 0;
  if (!kFinalBytes[final] | three_digits) return nullptr;
  // Each byte's low half beside the one before it, moved up a byte: onto
  // the ";" or final after a value's last digit.
  const uint64_t halves = x & kEach * 0x0F;
  const ShortSequence seq{halves << 8 | halves << 20, (stops & through) >> 7, final};
  if constexpr (requires { handler.short_sequence(seq); }) {
    handler.short_sequence(seq);
  } else {
    seq.fill(seq_);
    handler.sequence(seq_);
  }
  return q + final_at / 8 + 1;
}

}  // namespace dorvane
