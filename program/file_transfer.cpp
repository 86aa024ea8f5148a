#include "program/file_transfer.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>

#include "dialogue/field_editor.h"
#include "platform/base/extended_keys.h"
#include "platform/base/program_path.h"
#include "platform/base/run_time_error.h"
#include "platform/console/display.h"
#include "platform/links/line_attachment.h"
#include "platform/links/zmodem_start.h"
#include "program/received_files.h"
#include "program/transfer_progress.h"
#include "startup/serial_channel.h"
#include "terminal/hang_up.h"
#include "terminal/key_wait.h"
#include "terminal/main_loop.h"

namespace dorvane {

struct FileTransferState {
  ZmodemStartWatch watch;
  ZmodemStart start = ZmodemStart::kNone;
  std::string lead;
  // After an abort the board may still have a window of data on its way,
  // for a while: until a read that holds no ZDLE (every subpacket holds
  // one, text never does), at most until then.
  std::chrono::steady_clock::time_point residue_until{};
};

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBoxEvery = std::chrono::milliseconds(250);
constexpr auto kResidueAtMost = std::chrono::seconds(5);
// A sending board is never this quiet while its transfer goes on; rz's own
// retries would keep the box up for minutes.
constexpr auto kSenderQuietAtMost = std::chrono::seconds(10);

enum class Protocol { kZmodem, kYmodem, kXmodem };

const char* ProtocolName(Protocol p) {
  switch (p) {
    case Protocol::kZmodem: return "ZMODEM";
    case Protocol::kYmodem: return "YMODEM";
    case Protocol::kXmodem: return "XMODEM";
  }
  return "";
}

// lrzsz's program for the protocol and direction; some systems name them lrz, lsz, ...
std::string FindLrzsz(Protocol p, bool receive) {
  static const char* const kNames[3][2] = {{"sz", "rz"}, {"sb", "rb"}, {"sx", "rx"}};
  const std::string name = kNames[static_cast<int>(p)][receive ? 1 : 0];
  std::string found = FindOnPath(name);
  return found.empty() ? FindOnPath("l" + name) : found;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string DataDirectory(Session& s) {
  std::string dir = ltrim(rtrim(s.ConfigText(1)));
  return dir.empty() ? "./" : dir;
}

FileTransferState& StateOf(Session& s) { return SubsystemState(s.file_transfer); }

// The box, drawn on an overlay over the screen as it was, which comes back
// unchanged when the box closes.
class TransferBox {
 public:
  static constexpr int kTop = 9, kLeft = 13, kWidth = 56, kHeight = 7;
  TransferBox(Session& s, std::string title) : s_(s), title_(std::move(title)) {
    VirtualDisplay& o = s.p.console.open_overlay();
    for (int r = 1; r <= kRows; ++r) display::PutRow(o, r, s.p.console.display().row_cells(r));
    display::ShowCursor(o, false);
  }
  ~TransferBox() { s_.p.console.close_overlay(); }

  void draw(const TransferProgress& progress) {
    TransferFile f = progress.files().empty() ? TransferFile("(waiting for the board)") : progress.files().back();
    std::string bytes = std::to_string(f.bytes);
    if (f.total >= 0) {
      bytes += " of " + std::to_string(f.total);
      if (f.total > 0) bytes += "  (" + std::to_string(f.bytes * 100 / f.total) + "%)";
    }
    const uint8_t frame = 0x1E, text = 0x1F;
    std::string heading = " " + title_ + " ";
    std::string top(kWidth - 2, '\xCD');
    top.replace((top.size() - heading.size()) / 2, heading.size(), heading);
    row(0, "\xC9" + top + "\xBB", frame);
    row(1, Line("File:      " + f.name), text);
    row(2, Line("Bytes:     " + bytes), text);
    row(3, Line("Rate:      " + (f.rate > 0 ? std::to_string(f.rate) + " bytes/s" : std::string("-"))), text);
    row(4, Line("Time left: " + (f.time_left.empty() ? std::string("-") : f.time_left)), text);
    row(5, Line("Esc or Alt-X aborts"), text);
    row(6, "\xC8" + std::string(kWidth - 2, '\xCD') + "\xBC", frame);
    s_.p.console.refresh();
  }

 private:
  static std::string Line(std::string t) {
    t = " " + t;
    t.resize(kWidth - 2, ' ');
    return "\xBA" + t + "\xBA";
  }
  void row(int n, const std::string& cells, uint8_t attr) {
    VirtualDisplay& o = s_.p.console.open_overlay();
    std::array<Cell, kColumns> r = o.row_cells(kTop + n);
    for (size_t i = 0; i < cells.size(); ++i) {
      uint8_t a = (n > 0 && n < kHeight - 1 && i > 0 && i + 1 < cells.size()) ? attr : 0x1E;
      r[kLeft - 1 + i] = Cell{static_cast<uint8_t>(cells[i]), a};
    }
    display::PutRow(o, kTop + n, r);
  }
  Session& s_;
  std::string title_;
};

struct Outcome {
  bool aborted = false;
  bool line_gone = false;
  bool board_quiet = false;
  int status = 0;
  TransferProgress progress;
  Text after_end;  // what the board sent once the session was ending
};

// Runs the program on the line with the box up until it ends, the user
// aborts or, with a quiet_at_most, the board has sent nothing for that long.
Outcome RunOnLine(Session& s, const std::string& title, const LineProgram& program, std::string lead,
                  Clock::duration quiet_at_most = Clock::duration::zero()) {
  Outcome out;
  TransferBox box(s, title);
  LineAttachment attached(*s.p.link, program, std::move(lead));
  Keyboard* keys = s.p.keyboard.get();
  box.draw(out.progress);
  auto drawn = Clock::now();
  while (!attached.ended()) {
    int timeout = 250;
    if (keys && keys->decode_timeout_ms() >= 0) timeout = std::min(timeout, keys->decode_timeout_ms());
    attached.pump(keys ? keys->fd() : -1, timeout);
    out.progress.feed(attached.take_progress());
    // Keys typed meanwhile would break the transfer: all but the abort are dropped.
    const Text key = keys ? keys->poll_key() : Text();
    if (key == "\x1b" || key == ExtendedKey(scan::kAltX)) {
      attached.cancel();
      out.aborted = true;
      break;
    }
    if (LineGone(s)) {
      out.line_gone = true;
      break;
    }
    // Once the session is ending the files are in; rz's own wait for the board's last word ends it.
    if (quiet_at_most > Clock::duration::zero() && !attached.session_ending() &&
        Clock::now() - attached.last_heard() >= quiet_at_most) {
      attached.cancel();
      out.board_quiet = true;
      break;
    }
    if (Clock::now() - drawn >= kBoxEvery) {
      box.draw(out.progress);
      drawn = Clock::now();
    }
  }
  out.progress.feed(attached.take_progress());
  out.status = attached.status();
  out.after_end = attached.take_after_end();
  return out;
}

std::string WhyNot(const Outcome& out, const std::string& program) {
  if (out.aborted) return "aborted";
  if (out.line_gone) return "the board hung up";
  if (out.board_quiet) return "the board stopped sending";
  std::string why = "failed";
  if (!out.progress.last_word().empty())
    why += " (" + out.progress.last_word() + ")";
  else if (WIFSIGNALED(out.status))
    why += " (" + program + " ended on signal " + std::to_string(WTERMSIG(out.status)) + ")";
  else if (out.status != 0)
    why += " (" + program + " ended with status " + std::to_string(WEXITSTATUS(out.status)) + ")";
  return why;
}

std::string Cause(const RunTimeError& e) {
  return e.cause().empty() ? "error " + std::to_string(e.number()) : e.cause();
}

// One line per file, in the text log and on the screen. The names in it
// are the board's: a control byte among them is drawn as "?", never obeyed.
void Report(Session& s, std::string line) {
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  s.p.log.text_line(line);
  s.Write(s.EscPrefix + "1;37;40m" + line + s.EscPrefix + "0;37;40m\r\n");
}

// What the board sent after the residue of an abort, as the main loop shows it.
void ShowAfter(Session& s, Text after) {
  if (after.empty()) return;
  MakeChunk(s, s.file_transfer ? WatchForTransfer(s, std::move(after)) : after);
  s.Write(s.RxChunk);
}

void Lacking(Session& s, const char* program) {
  s.Write("\r\n");
  Report(s, std::string("File transfer needs lrzsz: no ") + program + " on the PATH (Debian package lrzsz).");
}

void Receive(Session& s, Protocol protocol, std::string lead, const std::string& xmodem_name = "") {
  const char* word = ProtocolName(protocol);
  const std::string program = FindLrzsz(protocol, true);
  if (program.empty()) {
    if (!lead.empty()) s.p.link->write(kTransferCancel);  // the board's sz is not left waiting
    Lacking(s, protocol == Protocol::kZmodem ? "rz" : protocol == Protocol::kYmodem ? "rb" : "rx");
    return;
  }
  std::unique_ptr<ReceivingFolder> made;
  Outcome out;
  try {
    made = std::make_unique<ReceivingFolder>(DataDirectory(s));
    LineProgram run{program, {program, "-vv", "-R", "-E"}, made->path()};
    if (protocol == Protocol::kXmodem) run.argv.push_back(xmodem_name);
    out = RunOnLine(s, std::string(word) + " download", run, std::move(lead), kSenderQuietAtMost);
  } catch (const RunTimeError& e) {
    // No folder in the data path, no process: the board is told, the user too.
    s.p.link->write(kTransferCancel);
    s.Write("\r\n");
    Report(s, std::string(word) + ": cannot receive into " + DataDirectory(s) + ": " + Cause(e));
    return;
  }
  ReceivingFolder& folder = *made;
  if (out.aborted || out.board_quiet) StateOf(s).residue_until = Clock::now() + kResidueAtMost;
  const Text after = out.after_end;
  s.Write("\r\n");  // the reports begin on a row of their own
  const bool all_well = !out.aborted && !out.line_gone && !out.board_quiet && out.status == 0;
  std::vector<TransferFile> files = out.progress.files();
  if (protocol == Protocol::kXmodem && files.empty() && folder.size_of(xmodem_name) >= 0)
    files.push_back(TransferFile(xmodem_name, folder.size_of(xmodem_name)));
  for (const TransferFile& f : files) {
    const long size = folder.size_of(f.name);
    // Whole when it has the size the board announced; without one, when the program says all went well.
    const bool whole = size >= 0 && (f.total >= 0 ? size == f.total : all_well);
    std::string kept = whole ? folder.keep(f.name) : "";
    std::string line = std::string(word) + ": " + (kept.empty() ? f.name : kept) + ", " +
                       std::to_string(size >= 0 ? size : f.bytes) + " bytes, ";
    if (!kept.empty())
      line += "ok";
    else if (whole)
      line += "could not be moved into " + DataDirectory(s);
    else
      line += WhyNot(out, BaseName(program));
    Report(s, line);
  }
  if (files.empty()) Report(s, std::string(word) + ": no file, " + WhyNot(out, BaseName(program)));
  ShowAfter(s, after);
}

void Send(Session& s, Protocol protocol, const std::vector<std::string>& names, std::string lead = "") {
  const char* word = ProtocolName(protocol);
  const std::string program = FindLrzsz(protocol, false);
  if (program.empty()) {
    Lacking(s, protocol == Protocol::kZmodem ? "sz" : protocol == Protocol::kYmodem ? "sb" : "sx");
    return;
  }
  LineProgram run{program, {program, "-vv"}, DataDirectory(s)};
  // Every control byte escaped, a CR LF among them, where the line would change it.
  if (protocol == Protocol::kZmodem && !s.p.link->writes_transparently()) run.argv.push_back("-e");
  run.argv.insert(run.argv.end(), names.begin(), names.end());
  Outcome out;
  try {
    out = RunOnLine(s, std::string(word) + " upload", run, std::move(lead));
  } catch (const RunTimeError& e) {
    s.p.link->write(kTransferCancel);
    s.Write("\r\n");
    Report(s, std::string(word) + ": cannot start " + BaseName(program) + ": " + Cause(e));
    return;
  }
  if (out.aborted) StateOf(s).residue_until = Clock::now() + kResidueAtMost;
  const Text after = out.after_end;
  s.Write("\r\n");  // the reports begin on a row of their own
  const bool all_well = !out.aborted && !out.line_gone && out.status == 0;
  for (size_t i = 0; i < out.progress.files().size(); ++i) {
    const TransferFile& f = out.progress.files()[i];
    const bool last = i + 1 == out.progress.files().size();
    const bool sent = f.total >= 0 ? f.bytes == f.total && (!last || all_well) : all_well || !last;
    Report(s, std::string(word) + ": " + f.name + ", " + std::to_string(f.bytes) + " bytes, " +
                  (sent ? "ok" : WhyNot(out, BaseName(program))));
  }
  if (out.progress.files().empty()) Report(s, std::string(word) + ": nothing sent, " + WhyNot(out, BaseName(program)));
  ShowAfter(s, after);
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A question on a blue bar under the title; the field follows it.
void AskOnBar(Session& s, const std::string& question) {
  const Text& E = s.EscPrefix;
  s.Write(E + "1;37;40m" + E + "2J");
  s.Write(s.TitleBar);
  s.Write(E + "1;37;44m" + repeat_char(80, ' '));
  s.Write(E + "3;3H" + E + "1;37;44m" + question);
}

Text AskKey(Session& s, const std::string& question) {
  AskOnBar(s, question);
  s.p.console.refresh();
  return upper(WaitForKey(s));
}

std::vector<std::string> AskFileNames(Session& s, const std::string& question) {
  AskOnBar(s, question);
  EditField(s, 3, 4 + static_cast<int>(question.size()), 74 - static_cast<int>(question.size()));
  s.PendingKey.clear();
  return Words(s.MatchedText);
}

}  // namespace

Text WatchForTransfer(Session& s, Text received) {
  FileTransferState& t = StateOf(s);
  if (t.start != ZmodemStart::kNone) {
    // Seen, not run yet (the Alt-B view was closing): all of it is the program's.
    t.lead += received;
    return {};
  }
  if (t.residue_until > Clock::now()) {
    // The residue is dropped up to its last ZDLE; a read with none is text again.
    const size_t zdle = received.rfind('\x18');
    if (zdle == Text::npos)
      t.residue_until = {};
    else
      received.erase(0, zdle + 1);
  }
  ZmodemStartWatch::Seen seen = t.watch.scan(received);
  if (seen.start != ZmodemStart::kNone) {
    t.start = seen.start;
    t.lead = std::move(seen.lead);
  }
  return seen.text;
}

bool TransferSeen(Session& s) { return s.file_transfer && StateOf(s).start != ZmodemStart::kNone; }

void StartTransferIfSeen(Session& s) {
  FileTransferState& t = StateOf(s);
  if (t.start == ZmodemStart::kNone) return;
  const ZmodemStart start = std::exchange(t.start, ZmodemStart::kNone);
  std::string lead = std::exchange(t.lead, {});
  t.watch.reset();
  if (start == ZmodemStart::kBoardSends) {
    Receive(s, Protocol::kZmodem, std::move(lead));
    ResumeMainLoop(s);
  }
  // The board's rz waits for files: which, the user says; none (Esc or an
  // empty field) cancels it.
  if (FindLrzsz(Protocol::kZmodem, false).empty()) {
    s.p.link->write(kTransferCancel);
    Lacking(s, "sz");
    ResumeMainLoop(s);
  }
  std::vector<std::string> names = AskFileNames(s, "Files to send (ZMODEM):");
  if (names.empty()) {
    s.p.link->write(kTransferCancel);
    DrawMainScreen(s);
    s.Write("\r\n");
    Report(s, "ZMODEM: upload cancelled");
    ResumeMainLoop(s);
  }
  DrawMainScreen(s);
  Send(s, Protocol::kZmodem, names, std::move(lead));
  ResumeMainLoop(s);
}

void FileTransferMenu(Session& s) {
  s.PendingKey.clear();
  if (!s.p.link) ResumeMainLoop(s);  // no line, nothing to transfer on
  Text way = AskKey(s, "File transfer:  D)ownload   U)pload   Esc: back");
  if (way != "D" && way != "U") ShowMainScreen(s);
  Text which =
      AskKey(s, std::string(way == "D" ? "Download" : "Upload") + " with:  Z)MODEM   Y)MODEM   X)MODEM   Esc: back");
  Protocol protocol;
  if (which == "Z")
    protocol = Protocol::kZmodem;
  else if (which == "Y")
    protocol = Protocol::kYmodem;
  else if (which == "X")
    protocol = Protocol::kXmodem;
  else
    ShowMainScreen(s);
  if (way == "D") {
    std::string name;
    if (protocol == Protocol::kXmodem) {
      std::vector<std::string> names = AskFileNames(s, "Receive as:");
      if (names.size() != 1 || names[0].find('/') != std::string::npos) ShowMainScreen(s);
      name = names[0];
    }
    DrawMainScreen(s);
    Receive(s, protocol, "", name);
  } else {
    // Only ZMODEM can escape what such a line would change; the others
    // would send a changed file. Refused before any name is asked.
    if (protocol != Protocol::kZmodem && !s.p.link->writes_transparently()) {
      DrawMainScreen(s);
      s.Write("\r\n");
      Report(s, std::string(ProtocolName(protocol)) +
                    ": nothing sent: telnet without BINARY would change the file; use ZMODEM");
      ResumeMainLoop(s);
    }
    std::vector<std::string> names = AskFileNames(s, "Files to send:");
    if (names.empty()) ShowMainScreen(s);
    DrawMainScreen(s);
    Send(s, protocol, names);
  }
  ResumeMainLoop(s);
}

}  // namespace dorvane
