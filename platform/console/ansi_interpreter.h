#pragma once
// The DOS ANSI console driver over a VirtualDisplay, with the editing
// sequences terminals of type "ansi" take: the parser's pieces acted on,
// each escape sequence one small function found by its final byte.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/console/ansi_parser.h"
#include "platform/console/console.h"

namespace dorvane {

class AnsiInterpreter final : public AnsiParser::Handler {
 public:
  explicit AnsiInterpreter(VirtualDisplay& display) : d_(display) {}

  // Through the driver: sequences interpreted.
  void write(std::string_view bytes);
  // Without the driver: a teletype that draws ESC like any other byte.
  void write_plain(std::string_view bytes);
  // Forgets a half-read sequence.
  void reset() { parser_.reset(); }

  // Where the cursor position report goes (typed into the keyboard buffer).
  std::function<void(std::string_view)> report;
  // Rung once a write with the number of BELs in it: a flood of them costs
  // a count, not a call each.
  std::function<void(int count)> bell;

  void draw(std::string_view run) override;
  // A run of at most seven bytes, with the eight bytes from its start in
  // one word (ansi_parser_feed.h).
  void draw_short(std::string_view run, uint64_t word);
  void control(uint8_t byte) override;
  // A run of n BELs, as n controls.
  void bells(size_t n);
  void sequence(const AnsiSequence& seq) override;
  // The same for a short one read from one word (ansi_parser_feed.h):
  // colours and places taken from it as it is, without an AnsiSequence.
  void short_sequence(const ShortSequence& seq);

 private:
  using Action = void (AnsiInterpreter::*)(const AnsiSequence&);
  struct Entry {
    char final;
    Action action;
  };
  static const Entry kSequences[];
  static const std::array<Action, 128> kTable;

  void CursorPosition(const AnsiSequence& seq);
  void PlaceAt(int row, int column);
  void CursorUp(const AnsiSequence& seq);
  void CursorDown(const AnsiSequence& seq);
  void CursorForward(const AnsiSequence& seq);
  void CursorBack(const AnsiSequence& seq);
  void CursorNextLine(const AnsiSequence& seq);
  void CursorPrecedingLine(const AnsiSequence& seq);
  void CursorColumn(const AnsiSequence& seq);
  void CursorRow(const AnsiSequence& seq);
  void CursorForwardTab(const AnsiSequence& seq);
  void InsertLines(const AnsiSequence& seq);
  void DeleteLines(const AnsiSequence& seq);
  void InsertCharacters(const AnsiSequence& seq);
  void DeleteCharacters(const AnsiSequence& seq);
  void EraseCharacters(const AnsiSequence& seq);
  void ScrollUp(const AnsiSequence& seq);
  void ScrollDown(const AnsiSequence& seq);
  void RepeatCharacter(const AnsiSequence& seq);
  void SaveCursorPosition(const AnsiSequence& seq);
  void RestoreCursorPosition(const AnsiSequence& seq);
  void EraseDisplay(const AnsiSequence& seq);
  void EraseLine(const AnsiSequence& seq);
  void SelectGraphicRendition(const AnsiSequence& seq);
  void SetMode(const AnsiSequence& seq);
  void ResetMode(const AnsiSequence& seq);
  void DeviceStatusReport(const AnsiSequence& seq);
  void Ignore(const AnsiSequence& seq);
  void ChangeMode(const AnsiSequence& seq, bool set);

  void ring();
  void SetRendition(uint8_t attr);

  // A short sequence that is neither colours nor a place, filled in here.
  AnsiSequence short_;

  VirtualDisplay& d_;
  AnsiParser parser_;
  int bells_ = 0;
  // The character drawn last, for a repeat right after it; -1 once anything
  // else came between.
  int last_drawn_ = -1;
  // Drawn, placed or coloured since the write began, not yet told by the
  // generation (display.h, PlaceCursor).
  bool changed_ = false;
  // The end of the bytes being written, which a run of them may be read up to.
  const char* write_end_ = nullptr;
};

}  // namespace dorvane
