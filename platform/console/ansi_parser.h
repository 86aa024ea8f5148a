#pragma once
// Splits console output into drawn bytes, control bytes and escape
// sequences, the way the DOS ANSI driver reads them. Keeps its state between
// calls, so a sequence may arrive split across writes.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dorvane {

// One complete ESC [ ... final sequence. Missing parameters are 0; "=" and
// "?" are accepted and ignored anywhere among them, as the driver does.
// A sequence with "<" or ">", or with an intermediate byte (blank to "/"
// but the quotes), means nothing to the driver and is dropped whole, as a
// VT terminal drops what it does not know.
struct AnsiSequence {
  static constexpr int kMaxParameters = 16;
  static constexpr int kLargest = 65535;  // larger values are clamped to this
  // Only the first `count` hold values: the parser clears a slot as it
  // begins, not the whole array for every sequence.
  std::array<int, kMaxParameters> parameters;
  int count = 1;  // ESC [ m has one (missing) parameter
  uint8_t final = 0;
  AnsiSequence() { parameters[0] = 0; }
  // Parameter i (0-based), 0 when missing.
  int at(int i) const { return i < count ? parameters[i] : 0; }
};

// A sequence of at most eight bytes after ESC [ with values of at most two
// digits, as read from one word. Each value is kept as a pair in the byte
// of the ";" or final byte that ends it: the low halves of the two bytes
// before that one, tens above units, so a pair is read off the line in a
// step or two and turned into its value by a table. ends has the low bit
// of each of those bytes. For a handler that takes it, in place of an
// AnsiSequence filled in.
struct ShortSequence {
  uint64_t pairs;
  uint64_t ends;
  uint8_t final;

  // Pairs by value: a half past 9 is a ";" (or, for the tens, nothing
  // before a one-digit value), so that a missing value is 0 and a one-digit
  // value its digit.
  static constexpr std::array<uint8_t, 256> kValues = [] {
    std::array<uint8_t, 256> t{};
    for (int pair = 0; pair < 256; ++pair) {
      const int tens = pair >> 4, units = pair & 0xF;
      t[pair] = static_cast<uint8_t>(units > 9 ? 0 : (tens > 9 ? 0 : tens) * 10 + units);
    }
    return t;
  }();

  // Each value's pair in turn, the first first.
  template <class F>
  void each_pair(F f) const {
    for (uint64_t e = ends; e != 0; e &= e - 1) f(static_cast<uint8_t>(pairs >> std::countr_zero(e)));
  }
  // The first two values, 0 when missing.
  int first() const { return kValues[static_cast<uint8_t>(pairs >> std::countr_zero(ends))]; }
  int second() const {
    const uint64_t rest = ends & (ends - 1);
    return rest == 0 ? 0 : kValues[static_cast<uint8_t>(pairs >> std::countr_zero(rest))];
  }
  void fill(AnsiSequence& seq) const {
    int count = 0;
    each_pair([&](uint8_t pair) { seq.parameters[count++] = kValues[pair]; });
    seq.count = count;
    seq.final = final;
  }
};

class AnsiParser {
 public:
  class Handler {
   public:
    virtual ~Handler() = default;
    // A run of bytes to draw, none of them a control the driver acts on.
    virtual void draw(std::string_view run) = 0;
    // CR, LF, BS, BEL or TAB.
    virtual void control(uint8_t byte) = 0;
    virtual void sequence(const AnsiSequence& seq) = 0;
  };

  // A sequence longer than this many bytes after ESC [ is dropped (the
  // remote side cannot make the driver hold an unending sequence).
  static constexpr size_t kMaxSequenceBytes = 256;

  void feed(std::string_view bytes, Handler& handler);
  // The same for a handler whose type is known when compiled, so that its
  // calls are direct and may be inlined (ansi_parser_feed.h).
  template <class Sink>
  void feed_to(std::string_view bytes, Sink& sink);
  // True while a sequence has begun but not ended.
  bool in_sequence() const { return state_ != State::Ground; }
  void reset();

  static bool IsControl(uint8_t b) { return b < 32 && ((kControls >> b) & 1); }

 private:
  static constexpr uint32_t kControls = 1u << 7 | 1u << 8 | 1u << 9 | 1u << 10 | 1u << 13;
  static constexpr uint32_t kEndsRun = kControls | 1u << 27;  // and ESC
  static constexpr uint8_t kEsc = 27;
  static constexpr uint8_t kBell = 7;
  // Text: the body of a control string (ESC P, ESC ], ESC X, ESC ^ or
  // ESC _ up to ESC \ or BEL), swallowed; TextEscape: an ESC inside it.
  enum class State : uint8_t { Ground, Escape, Parameters, Quoted, Text, TextEscape };
  // Reads bytes of the sequence under way from p on; returns where ordinary
  // output resumes (the byte that ended it unfinished is read again there).
  const uint8_t* sequence_bytes(const uint8_t* p, const uint8_t* end, Handler& handler);
  template <class Sink>
  const uint8_t* whole_sequence(const uint8_t* p, const uint8_t* end, Sink& sink);
  template <class Sink>
  const uint8_t* short_sequence(const uint8_t* q, Sink& sink);
  template <class Sink>
  const uint8_t* short_run(const uint8_t* p, const uint8_t* end, Sink& sink);
  const uint8_t* text_bytes(const uint8_t* p, const uint8_t* end);
  static const uint8_t* run_end(const uint8_t* p, const uint8_t* end);
  static const uint8_t* bell_run_end(const uint8_t* p, const uint8_t* end);
  void begin_sequence();
  void abandon() { state_ = State::Ground; }

  State state_ = State::Ground;
  AnsiSequence seq_;
  size_t length_ = 0;
  uint8_t quote_ = 0;
  bool spilling_ = false;
  bool foreign_ = false;  // "<", ">" or an intermediate seen: dropped at its final byte
  int scratch_ = 0;
};

}  // namespace dorvane
