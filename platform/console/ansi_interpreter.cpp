#include "platform/console/ansi_interpreter.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/console/ansi_parser_feed.h"
#include "platform/console/display.h"

namespace dorvane {

namespace {

// A missing or 0 count means 1.
int CountOf(const AnsiSequence& seq) { return std::max(1, seq.at(0)); }

// Each SGR value as the driver applies it: attribute AND keep, then OR set.
// Colours 30-37 / 40-47 run in the ANSI order (red, green, yellow, blue, ...),
// the attribute byte in IBM order (blue 1, green 2, red 4).
struct Rendition {
  int value;
  uint8_t keep;
  uint8_t set;
};
constexpr Rendition kRenditions[] = {
    {0, 0x00, 0x07},  // normal: light grey on black
    {1, 0xFF, 0x08},  // bright foreground
    {4, 0xF8, 0x01},  // underline, shown on colour screens as blue
    {5, 0xFF, 0x80},  // blink
    {7, 0xF8, 0x70},  // black on white, not a swap
    {8, 0x88, 0x00},  // concealed: black on black
    {30, 0xF8, 0x00}, {31, 0xF8, 0x04}, {32, 0xF8, 0x02}, {33, 0xF8, 0x06}, {34, 0xF8, 0x01}, {35, 0xF8, 0x05},
    {36, 0xF8, 0x03}, {37, 0xF8, 0x07}, {40, 0x8F, 0x00}, {41, 0x8F, 0x40}, {42, 0x8F, 0x20}, {43, 0x8F, 0x60},
    {44, 0x8F, 0x10}, {45, 0x8F, 0x50}, {46, 0x8F, 0x30}, {47, 0x8F, 0x70},
};

// kRenditions by value, for a lookup per parameter; keep 0xFF and set 0
// (the attribute unchanged) for the values the driver ignores. Every value
// of two digits has a place.
struct RenditionByValue {
  static constexpr int kSize = 100;
  std::array<Rendition, kSize> at{};
  constexpr RenditionByValue() {
    for (int v = 0; v < kSize; ++v) at[v] = {v, 0xFF, 0x00};
    for (const Rendition& r : kRenditions) at[r.value] = r;
  }
};
constexpr RenditionByValue kRenditionByValue;

// The same by a short sequence's pair, for a lookup with no step between.
constexpr std::array<Rendition, 256> kRenditionByPair = [] {
  std::array<Rendition, 256> t{};
  for (size_t pair = 0; pair < t.size(); ++pair) t[pair] = kRenditionByValue.at[ShortSequence::kValues[pair]];
  return t;
}();

std::string TwoDigits(int n) { return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

}  // namespace

constexpr AnsiInterpreter::Entry AnsiInterpreter::kSequences[] = {
    {'H', &AnsiInterpreter::CursorPosition},
    {'f', &AnsiInterpreter::CursorPosition},
    {'A', &AnsiInterpreter::CursorUp},
    {'B', &AnsiInterpreter::CursorDown},
    {'C', &AnsiInterpreter::CursorForward},
    {'D', &AnsiInterpreter::CursorBack},
    {'E', &AnsiInterpreter::CursorNextLine},
    {'F', &AnsiInterpreter::CursorPrecedingLine},
    {'G', &AnsiInterpreter::CursorColumn},
    {'`', &AnsiInterpreter::CursorColumn},
    {'d', &AnsiInterpreter::CursorRow},
    {'I', &AnsiInterpreter::CursorForwardTab},
    {'L', &AnsiInterpreter::InsertLines},
    {'M', &AnsiInterpreter::DeleteLines},
    {'@', &AnsiInterpreter::InsertCharacters},
    {'P', &AnsiInterpreter::DeleteCharacters},
    {'X', &AnsiInterpreter::EraseCharacters},
    {'S', &AnsiInterpreter::ScrollUp},
    {'T', &AnsiInterpreter::ScrollDown},
    {'b', &AnsiInterpreter::RepeatCharacter},
    {'s', &AnsiInterpreter::SaveCursorPosition},
    {'u', &AnsiInterpreter::RestoreCursorPosition},
    {'J', &AnsiInterpreter::EraseDisplay},
    {'K', &AnsiInterpreter::EraseLine},
    {'m', &AnsiInterpreter::SelectGraphicRendition},
    {'h', &AnsiInterpreter::SetMode},
    {'l', &AnsiInterpreter::ResetMode},
    {'n', &AnsiInterpreter::DeviceStatusReport},
    // Key reassignment and the extended-key switch: never from the remote side.
    {'p', &AnsiInterpreter::Ignore},
    {'q', &AnsiInterpreter::Ignore},
};

// kSequences by final byte, built when compiled.
constexpr std::array<AnsiInterpreter::Action, 128> AnsiInterpreter::kTable = [] {
  std::array<Action, 128> t{};
  for (const Entry& e : kSequences) t[static_cast<uint8_t>(e.final)] = e.action;
  return t;
}();

// Everything the parser calls here inlined into one loop: a sequence or a
// run of a few bytes is too small to pay for a call.
[[gnu::flatten]] void AnsiInterpreter::write(std::string_view bytes) {
  write_end_ = bytes.data() + bytes.size();
  parser_.feed_to(bytes, *this);
  if (changed_) {
    ++d_.generation;
    changed_ = false;
  }
  ring();
}

void AnsiInterpreter::sequence(const AnsiSequence& seq) {
  // Colours and places, most of what a board sends, ahead of the table.
  if (seq.final == 'm') {
    SelectGraphicRendition(seq);
  } else if (seq.final == 'H') {
    CursorPosition(seq);
  } else if (seq.final < 128) {
    if (Action action = kTable[seq.final]) (this->*action)(seq);
    // Any other final byte: the sequence is dropped, nothing drawn.
  }
  last_drawn_ = -1;  // a repeat repeats only a character drawn right before it
}

void AnsiInterpreter::short_sequence(const ShortSequence& seq) {
  if (seq.final == 'm') {
    uint8_t attr = d_.attr;
    seq.each_pair([&](uint8_t pair) {
      const Rendition& r = kRenditionByPair[pair];
      attr = static_cast<uint8_t>((attr & r.keep) | r.set);
    });
    SetRendition(attr);
  } else if (seq.final == 'H') {
    PlaceAt(seq.first(), seq.second());
  } else {
    seq.fill(short_);
    sequence(short_);
  }
  last_drawn_ = -1;
}

void AnsiInterpreter::draw(std::string_view run) {
  display::DrawInRow(d_, run, static_cast<size_t>(write_end_ - run.data()));
  changed_ = true;
  if (!run.empty()) last_drawn_ = static_cast<uint8_t>(run.back());
}

void AnsiInterpreter::draw_short(std::string_view run, uint64_t word) {
  display::DrawShortInRow(d_, run, word);
  changed_ = true;
  last_drawn_ = static_cast<uint8_t>(run.back());
}

void AnsiInterpreter::write_plain(std::string_view bytes) {
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (!AnsiParser::IsControl(b)) continue;
    display::Draw(d_, bytes.substr(start, i - start));
    control(b);
    start = i + 1;
  }
  display::Draw(d_, bytes.substr(start));
  ring();
}

void AnsiInterpreter::ring() {
  if (bells_ > 0 && bell) bell(bells_);
  bells_ = 0;
}

void AnsiInterpreter::bells(size_t n) {
  last_drawn_ = -1;
  bells_ = static_cast<int>(std::min<size_t>(static_cast<size_t>(bells_) + n, std::numeric_limits<int>::max()));
}

void AnsiInterpreter::control(uint8_t byte) {
  last_drawn_ = -1;
  switch (byte) {
    case 13: display::CarriageReturn(d_); break;
    case 10: display::LineFeed(d_); break;
    case 8: display::Backspace(d_); break;
    case 9: display::Tab(d_); break;
    case 7: ++bells_; break;
    default: break;
  }
}

void AnsiInterpreter::CursorPosition(const AnsiSequence& seq) { PlaceAt(seq.at(0), seq.at(1)); }

void AnsiInterpreter::PlaceAt(int row, int column) {
  row = std::max(1, row);
  if (row > kRows) return;  // a row below the screen ignores the whole sequence
  display::PlaceCursor(d_, row, std::max(1, column));
  changed_ = true;
}

void AnsiInterpreter::CursorUp(const AnsiSequence& seq) { display::MoveTo(d_, d_.row - CountOf(seq), d_.column); }
void AnsiInterpreter::CursorDown(const AnsiSequence& seq) { display::MoveTo(d_, d_.row + CountOf(seq), d_.column); }
void AnsiInterpreter::CursorForward(const AnsiSequence& seq) { display::MoveTo(d_, d_.row, d_.column + CountOf(seq)); }
void AnsiInterpreter::CursorBack(const AnsiSequence& seq) { display::MoveTo(d_, d_.row, d_.column - CountOf(seq)); }

void AnsiInterpreter::CursorNextLine(const AnsiSequence& seq) { display::MoveTo(d_, d_.row + CountOf(seq), 1); }
void AnsiInterpreter::CursorPrecedingLine(const AnsiSequence& seq) { display::MoveTo(d_, d_.row - CountOf(seq), 1); }
void AnsiInterpreter::CursorColumn(const AnsiSequence& seq) { display::MoveTo(d_, d_.row, CountOf(seq)); }
void AnsiInterpreter::CursorRow(const AnsiSequence& seq) { display::MoveTo(d_, CountOf(seq), d_.column); }

void AnsiInterpreter::CursorForwardTab(const AnsiSequence& seq) {
  for (int n = std::min(CountOf(seq), kColumns); n > 0 && d_.column < kColumns; --n) display::Tab(d_);
}

void AnsiInterpreter::InsertLines(const AnsiSequence& seq) { display::InsertRows(d_, CountOf(seq)); }
void AnsiInterpreter::DeleteLines(const AnsiSequence& seq) { display::DeleteRows(d_, CountOf(seq)); }
void AnsiInterpreter::InsertCharacters(const AnsiSequence& seq) { display::InsertCells(d_, CountOf(seq)); }
void AnsiInterpreter::DeleteCharacters(const AnsiSequence& seq) { display::DeleteCells(d_, CountOf(seq)); }
void AnsiInterpreter::EraseCharacters(const AnsiSequence& seq) { display::EraseCells(d_, CountOf(seq)); }

// The rows scrolled off go into the history, as a line feed on row 25 does.
void AnsiInterpreter::ScrollUp(const AnsiSequence& seq) {
  for (int n = std::min(CountOf(seq), kRows); n > 0; --n) display::ScrollUp(d_);
}

void AnsiInterpreter::ScrollDown(const AnsiSequence& seq) {
  for (int n = std::min(CountOf(seq), kRows); n > 0; --n) display::ScrollDown(d_);
}

// A screen filled with one character looks the same every further row of
// it, so a huge count draws no more than a screen and a row past that.
void AnsiInterpreter::RepeatCharacter(const AnsiSequence& seq) {
  if (last_drawn_ < 0) return;
  constexpr int kScreen = kRows * kColumns;
  int n = CountOf(seq);
  if (!d_.wrap) {
    n = std::min(n, kColumns);
  } else if (n > kScreen) {
    n = kScreen + (n - kScreen) % kColumns;
  }
  display::Draw(d_, std::string(static_cast<size_t>(n), static_cast<char>(last_drawn_)));
}

void AnsiInterpreter::SaveCursorPosition(const AnsiSequence&) { display::SaveCursor(d_); }
void AnsiInterpreter::RestoreCursorPosition(const AnsiSequence&) { display::RestoreCursor(d_); }

// 2 is the driver's clear, which also homes the cursor; 3 and up (xterm's
// erase of the saved lines) do nothing.
void AnsiInterpreter::EraseDisplay(const AnsiSequence& seq) {
  switch (seq.at(0)) {
    case 0: display::ClearToEndOfScreen(d_); break;
    case 1: display::ClearToStartOfScreen(d_); break;
    case 2: display::Clear(d_, d_.attr); break;
    default: break;
  }
}

void AnsiInterpreter::EraseLine(const AnsiSequence& seq) {
  switch (seq.at(0)) {
    case 0: display::ClearToEndOfRow(d_); break;
    case 1: display::ClearToStartOfRow(d_); break;
    case 2: display::ClearRow(d_); break;
    default: break;
  }
}

void AnsiInterpreter::SelectGraphicRendition(const AnsiSequence& seq) {
  uint8_t attr = d_.attr;
  for (int i = 0; i < seq.count; ++i) {
    const auto value = static_cast<unsigned>(seq.parameters[i]);
    if (value >= RenditionByValue::kSize) continue;
    const Rendition& r = kRenditionByValue.at[value];
    attr = static_cast<uint8_t>((attr & r.keep) | r.set);
  }
  SetRendition(attr);
}

void AnsiInterpreter::SetRendition(uint8_t attr) {
  display::SetColours(d_, attr);
  changed_ = true;
}

void AnsiInterpreter::SetMode(const AnsiSequence& seq) { ChangeMode(seq, true); }
void AnsiInterpreter::ResetMode(const AnsiSequence& seq) { ChangeMode(seq, false); }

void AnsiInterpreter::ChangeMode(const AnsiSequence& seq, bool set) {
  const int mode = seq.at(0);
  if (mode == 7) {
    display::SetWrap(d_, set);
  } else if (mode == 25) {
    display::ShowCursor(d_, set);
  } else if (mode <= 6 || (mode >= 13 && mode <= 19)) {
    // A video mode: the display stays 80x25 text; a mode set clears it.
    display::Clear(d_, 0x07);
  }
}

void AnsiInterpreter::DeviceStatusReport(const AnsiSequence& seq) {
  if (seq.at(0) != 6 || !report) return;
  report("\x1b[" + TwoDigits(d_.row) + ";" + TwoDigits(d_.column) + "R");
}

void AnsiInterpreter::Ignore(const AnsiSequence&) {}

}  // namespace dorvane
