// The console interpreter under any bytes from the line. The first byte picks
// the driver (ANSI or teletype) and the largest piece; the rest is written
// once whole and once cut into random writes. Checked:
// - after every write, the cursor and the saved cursor are inside 80x25;
// - no control byte the driver acts on is ever drawn into a cell, nor ESC
//   through the ANSI driver;
// - screen-char reads back what the cells hold;
// - the only thing that reaches the keyboard buffer is the cursor report,
//   "ESC [ rr ; cc R" with the cursor where it stands at that moment;
// and at the end both consoles agree cell for cell and row for row of their
// history: a sequence split across writes means what it means whole. The
// text log of the same bytes holds no ESC, CR or NUL and reads the same
// whole or in pieces.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "platform/console/console.h"
#include "platform/console/log_text.h"
#include "platform/console/screen_history.h"

using namespace dorvane;
using dorvane::fuzz::CutIntoChunks;
using dorvane::fuzz::HashOf;

namespace {

bool IsReportFor(const std::string& answer, int row, int column) {
  char expected[16];
  std::snprintf(expected, sizeof expected, "\x1b[%02d;%02dR", row, column);
  return answer == expected;
}

struct Watched {
  Console console;
  std::vector<std::string> reports;
  int bells = 0;

  explicit Watched(bool ansi) {
    console.set_ansi_driver(ansi);
    console.on_report([this](std::string_view answer) {
      const VirtualDisplay& d = console.display();
      FUZZ_CHECK(IsReportFor(std::string(answer), d.row, d.column), "report of %zu bytes at %d;%d", answer.size(),
                 d.row, d.column);
      reports.emplace_back(answer);
    });
    console.on_bell([this] { ++bells; });
  }
};

void CheckCursor(const Console& console) {
  const VirtualDisplay& d = console.display();
  FUZZ_CHECK(d.row >= 1 && d.row <= kRows && d.column >= 1 && d.column <= kColumns, "cursor %d;%d", d.row, d.column);
  FUZZ_CHECK(d.saved_row >= 1 && d.saved_row <= kRows && d.saved_column >= 1 && d.saved_column <= kColumns,
             "saved cursor %d;%d", d.saved_row, d.saved_column);
}

void CheckCells(const Console& console, bool ansi) {
  const VirtualDisplay& d = console.display();
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const uint8_t ch = d.at(r, c).ch;
      FUZZ_CHECK(ch != 7 && ch != 8 && ch != 9 && ch != 10 && ch != 13, "control %d drawn at %d;%d", ch, r, c);
      FUZZ_CHECK(!ansi || ch != 27, "ESC drawn through the driver at %d;%d", r, c);
      FUZZ_CHECK(console.screen_char(r, c) == ch, "screen-char %d;%d", r, c);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool ansi = (data[0] & 1) == 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  Watched whole(ansi);
  whole.console.write(bytes);
  CheckCursor(whole.console);
  CheckCells(whole.console, ansi);

  Watched cut(ansi);
  for (std::string_view chunk : CutIntoChunks(bytes, HashOf(bytes), 1 + data[0] / 2)) {
    cut.console.write(chunk);
    CheckCursor(cut.console);
  }

  const VirtualDisplay& a = whole.console.display();
  const VirtualDisplay& b = cut.console.display();
  FUZZ_CHECK(a.screen() == b.screen(), "cells differ when the bytes arrive in pieces");
  FUZZ_CHECK(a.row == b.row && a.column == b.column && a.attr == b.attr && a.wrap == b.wrap,
             "cursor or colours differ when the bytes arrive in pieces");
  FUZZ_CHECK(a.saved == b.saved && a.saved_row == b.saved_row && a.saved_column == b.saved_column,
             "saved cursor differs when the bytes arrive in pieces");
  FUZZ_CHECK(whole.reports == cut.reports, "reports differ when the bytes arrive in pieces");
  FUZZ_CHECK(whole.bells == cut.bells, "bells differ when the bytes arrive in pieces");
  const ScreenHistory& ha = whole.console.history();
  const ScreenHistory& hb = cut.console.history();
  FUZZ_CHECK(ha.end() == hb.end() && ha.size() == hb.size(), "history lengths differ when the bytes arrive in pieces");
  for (uint64_t n = ha.first(); n < ha.end(); ++n)
    FUZZ_CHECK(ha.row(n) == hb.row(n), "history row %llu differs when the bytes arrive in pieces",
               static_cast<unsigned long long>(n));

  LogText log_whole, log_cut;
  const std::string text = log_whole.convert(bytes) + log_whole.finish();
  std::string pieces;
  for (std::string_view chunk : CutIntoChunks(bytes, HashOf(bytes) + 1, 1 + data[0] / 2))
    pieces += log_cut.convert(chunk);
  pieces += log_cut.finish();
  FUZZ_CHECK(text == pieces, "the text log differs when the bytes arrive in pieces");
  FUZZ_CHECK(text.find_first_of(std::string("\x1b\r\0", 3)) == std::string::npos, "ESC, CR or NUL in the text log");
  return 0;
}
