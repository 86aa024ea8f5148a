// Reading the game's data-mode listings out of a capture file: the warp
// index, the port listing and the gazetteer. Everything else in the capture
// (echoes, prompts, paging erasures) is ignored, and so is text for the
// player that the game sends unasked in the middle of a listing.
#include <algorithm>
#include <charconv>

#include "platform/base/text.h"
#include "tools/zaxcon/zaxcon.h"

namespace dorvane::zaxcon {
namespace {

constexpr long kProgressEvery = 1 << 20;  // bytes between two progress calls
constexpr long kProgressFrom = 1 << 20;   // bytes; smaller captures need no progress line
// The longest visible line kept; a longer one is no listing line, and is
// cut and marked so that it never reads as one.
constexpr size_t kLongestLine = 1024;
constexpr std::string_view kCutMark = " ...";
constexpr size_t kMaxWarps = 6;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool Number(std::string_view word, long& out) {
  if (word.empty()) return false;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && end == word.data() + word.size() && out >= 0;
}

bool SectorNumber(std::string_view word, int& out) {
  long n;
  if (!Number(word, n) || n < 1 || n > kSectors) return false;
  out = static_cast<int>(n);
  return true;
}

// "WARPS 1000" and the like: the count, or -1 when the line is not that header.
long Header(std::string_view line, std::string_view word) {
  std::vector<std::string_view> w = words_of(line);
  long n;
  if (w.size() != 2 || w[0] != word || !Number(w[1], n)) return -1;
  return n;
}

// Every listing line starts with its sector number; what the game tells the
// player (messages, radio calls, time warnings) starts with a word or a mark.
bool LooksLikeListingLine(std::string_view t) { return !t.empty() && t.front() >= '0' && t.front() <= '9'; }

std::string Quoted(std::string_view line) {
  std::string out;
  for (char c : line.substr(0, 60)) out += (static_cast<unsigned char>(c) < 32) ? '?' : c;
  return "\"" + out + (line.size() > 60 ? "...\"" : "\"");
}

enum class Section { None, Warps, Ports, Gazetteer };

class Reader {
 public:
  explicit Reader(SectorMap& map) : map_(map) {}

  void line(long number, std::string_view text) {
    number_ = number;
    std::string_view t = Trim(text);
    text_ = t;
    if (section_ == Section::None) return outside(t);
    if (t.empty() || t == "[PAUSE]") return;  // paging and line ends the game adds
    if (t == EndText()) return end();
    if (!LooksLikeListingLine(t)) return unasked(t);
    switch (section_) {
      case Section::None: return;
      case Section::Warps: return warps(t);
      case Section::Ports: return ports(t);
      case Section::Gazetteer: return gazetteer(t);
    }
  }

  void finish() {
    text_ = {};  // no line of its own: the last one is gone
    if (section_ == Section::Warps) fail("the capture ends inside the warp index (no END WARPS)");
    if (section_ == Section::Ports) fail("the capture ends inside the port listing (no END PORTS)");
    if (!seen_warps_) fail("the capture holds no warp index (WARPS ... END WARPS)");
    if (!seen_ports_) fail("the capture holds no port listing (PORTS ... END PORTS)");
    for (int n = 1; n <= kSectors; ++n)
      for (int w : map_.sector[n].warps) map_.sector[w].warp_target = true;
  }

 private:
  [[noreturn]] void fail(const std::string& what) { throw CaptureError(number_, what, std::string(text_)); }

  void outside(std::string_view t) {
    if (long n = Header(t, "WARPS"); n >= 0) {
      if (seen_warps_) fail("a second warp index");
      start(Section::Warps, n);
      seen_warps_ = true;
    } else if (long m = Header(t, "PORTS"); m >= 0) {
      if (seen_ports_) fail("a second port listing");
      start(Section::Ports, m);
      seen_ports_ = true;
    } else if (words_of(t) == std::vector<std::string_view>{"SECT", "KIND", "DETAILS"}) {
      start(Section::Gazetteer, -1);
    }
  }

  void start(Section s, long announced) {
    section_ = s;
    announced_ = announced;
    entries_ = 0;
    last_sector_ = 0;
    skipped_here_ = 0;
  }

  const char* Name() const {
    switch (section_) {
      case Section::Warps: return "the warp index";
      case Section::Ports: return "the port listing";
      case Section::Gazetteer: return "the gazetteer";
      case Section::None: break;
    }
    return "";
  }

  std::string_view EndText() const {
    switch (section_) {
      case Section::Warps: return "END WARPS";
      case Section::Ports: return "END PORTS";
      case Section::Gazetteer: return "END GAZETTEER";
      case Section::None: break;
    }
    return "";
  }

  void end() {
    if (announced_ >= 0 && entries_ != announced_) {
      std::string what = std::string(Name()) + " announced " + std::to_string(announced_) + " lines but holds " +
                         std::to_string(entries_);
      // A listing line lost to an interruption shows up here; say where to look.
      if (skipped_here_ > 0)
        what += " (" + std::to_string(skipped_here_) + " other line" + (skipped_here_ == 1 ? "" : "s") +
                " skipped in it, the first at line " + std::to_string(first_skipped_line_) + ": " +
                first_skipped_text_ + ")";
      fail(what);
    }
    section_ = Section::None;
  }

  // Text for the player inside a listing: skipped, unless it is where
  // another listing begins or ends, which means this one was cut off.
  void unasked(std::string_view t) {
    if (Header(t, "WARPS") >= 0 || Header(t, "PORTS") >= 0 || t == "END WARPS" || t == "END PORTS" ||
        t == "END GAZETTEER")
      fail(std::string(Name()) + " is cut off (no " + std::string(EndText()) + ") before " + Quoted(t));
    if (skipped_here_++ == 0) {
      first_skipped_line_ = number_;
      first_skipped_text_ = Quoted(t);
    }
    ++map_.skipped_lines;
  }

  // Sector numbers come once each, in ascending order.
  int entry_sector(std::string_view word, std::string_view t, const char* what) {
    int n;
    if (!SectorNumber(word, n))
      fail(std::string(what) + " line does not start with a sector from 1 to 1000: " + Quoted(t));
    if (n <= last_sector_) fail("sector " + std::to_string(n) + " out of order in the " + what);
    last_sector_ = n;
    ++entries_;
    return n;
  }

  void warps(std::string_view t) {
    std::vector<std::string_view> w = words_of(t);
    if (w.size() < 2 || w.size() > kMaxWarps + 1)
      fail("a warp index line must be a sector and 1 to 6 warps, not " + Quoted(t));
    SectorInfo& s = map_.sector[entry_sector(w[0], t, "warp index")];
    s.listed = true;
    for (size_t i = 1; i < w.size(); ++i) {
      int to;
      if (!SectorNumber(w[i], to)) fail("a warp to " + Quoted(w[i]) + " is not a sector from 1 to 1000");
      s.warps.push_back(to);
    }
  }

  void ports(std::string_view t) {
    std::vector<std::string_view> w = words_of(t);
    long port_class;
    if (w.size() != 11 || !Number(w[1], port_class))
      fail("a port line must be sector, class and three times direction, amount, percentage, not " + Quoted(t));
    SectorInfo& s = map_.sector[entry_sector(w[0], t, "port listing")];
    PortInfo port;
    for (int c = 0; c < 3; ++c) {
      std::string_view dir = w[2 + 3 * c];
      if (dir != "B" && dir != "S") fail("a port direction must be B or S, not " + Quoted(dir));
      port.buys[c] = dir == "B";
      if (!Number(w[3 + 3 * c], port.amount[c]) || !Number(w[4 + 3 * c], port.percent[c]) || port.percent[c] > 100)
        fail("a port amount or percentage is not a number (percentages 0 to 100): " + Quoted(t));
    }
    s.port = port;
  }

  void gazetteer(std::string_view t) {
    std::vector<std::string_view> w = words_of(t);
    int n;
    if (w.size() < 2 || !SectorNumber(w[0], n))
      fail("a gazetteer line must start with a sector and a kind, not " + Quoted(t));
    if (w[1] != "FIGHTERS") return;  // ports and planets: the other listings say what is needed
    long count;
    if (w.size() != 3 || !Number(w[2], count)) fail("a FIGHTERS entry must give their number, not " + Quoted(t));
    map_.sector[n].fighters = count > 0;
  }

  SectorMap& map_;
  Section section_ = Section::None;
  long number_ = 0, announced_ = -1, entries_ = 0;
  long skipped_here_ = 0, first_skipped_line_ = 0;
  std::string first_skipped_text_;
  std::string_view text_;  // the line being read
  int last_sector_ = 0;
  bool seen_warps_ = false, seen_ports_ = false;
};

}  // namespace

// The capture read as the screen showed it, line by line. CR LF, CR CR LF
// (a board behind a cooked pseudo-terminal), LF and a lone CR each end one
// line; a blank line more or less never matters to a listing. Escape
// sequences (colours, the form feed's clear screen) are no text, and a
// backspace steps back so that what follows overwrites.
struct CaptureParser::Lines {
  explicit Lines(SectorMap& map) : reader(map) {}
  Reader reader;
  std::string visible;  // the current line as the screen shows it so far
  size_t column = 0;
  bool cut = false;  // it went on beyond kLongestLine
  bool pending_cr = false;
  bool open = false;  // bytes since the last line end
  enum class Escape { None, Started, Sequence } escape = Escape::None;
  long number = 0;

  void end_line() {
    if (cut) visible += kCutMark;
    reader.line(++number, visible);
    visible.clear();
    column = 0;
    cut = pending_cr = open = false;
  }
  void break_line() {
    if (pending_cr || !visible.empty()) end_line();
  }
  void put(char c) {
    if (column < visible.size()) {
      visible[column++] = c;
    } else if (visible.size() < kLongestLine) {
      visible += c;
      ++column;
    } else {
      cut = true;
    }
  }
  void sequence_end(char final) {
    escape = Escape::None;
    if (final == 'H' || final == 'f' || final == 'J') break_line();  // the cursor leaves the line
    if (final == 'K') visible.resize(std::min(visible.size(), column));
  }
  void take(char c) {
    const auto b = static_cast<unsigned char>(c);
    // A control byte inside a sequence acts at once, as on a terminal: a
    // sequence cut short never swallows the line ends after it.
    if (escape != Escape::None && b >= 32) {
      if (escape == Escape::Started)
        escape = c == '[' ? Escape::Sequence : Escape::None;
      else if (b >= 0x40 && b <= 0x7E)
        sequence_end(c);
      return;
    }
    escape = Escape::None;
    if (c == '\n') return end_line();
    if (c == '\r') {
      pending_cr = open = true;
      return;
    }
    if (pending_cr) end_line();
    open = true;
    switch (b) {
      case 27: escape = Escape::Started; return;
      case '\b':
        if (column > 0) --column;
        return;
      case '\t': return put(' ');
      case 12: return break_line();  // a form feed clears the screen
      default:
        if (b >= 32 && b != 127) put(c);
        return;
    }
  }
};

CaptureParser::CaptureParser(long total_bytes, Progress progress)
    : lines_(std::make_unique<Lines>(map_)), total_(total_bytes), progress_(std::move(progress)) {}

CaptureParser::~CaptureParser() = default;

void CaptureParser::feed(std::string_view bytes) {
  for (char c : bytes) lines_->take(c);
  long before = done_;
  done_ += static_cast<long>(bytes.size());
  if (progress_ && total_ >= kProgressFrom && done_ / kProgressEvery != before / kProgressEvery)
    progress_(done_, total_);
}

SectorMap CaptureParser::finish() {
  if (lines_->open || lines_->number == 0) lines_->end_line();  // a last line without its line end
  lines_->reader.finish();
  if (progress_ && total_ >= kProgressFrom) progress_(done_, total_);
  return map_;
}

SectorMap ParseCapture(std::string_view capture, const Progress& progress) {
  CaptureParser parser(static_cast<long>(capture.size()), progress);
  parser.feed(capture);
  return parser.finish();
}

}  // namespace dorvane::zaxcon
