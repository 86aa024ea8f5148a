#include "sectors/download.h"

#include "dialogue/game_setting.h"
#include "dialogue/prompt_matcher.h"
#include "platform/base/text.h"
#include "platform/dos/files.h"
#include "sectors/sector_file.h"
#include "sectors/tail_buffer.h"
#include "startup/config_lines.h"
#include "startup/serial_channel.h"
#include "terminal/hang_up.h"
#include "terminal/main_loop.h"

namespace dorvane {
namespace {

constexpr char kEsc = 27;

// The capture file on its own channel. Closed on every way out of the
// function, an Esc in a prompt wait (error 150) included.
class CaptureFile {
 public:
  CaptureFile(Session& s, const Text& path) : s_(s) {
    // The first download into a new data path makes its folder.
    make_directories_for(path);
    channel_ = s.p.channels.free_channel();
    out_ = &s.p.channels.attach(channel_, TextOutput::open(path, "o"));
  }
  ~CaptureFile() {
    try {
      close();
    } catch (...) {  // unwinding already: the first failure is the one reported
    }
  }
  void write(const Text& chunk) { out_->write(chunk); }
  void close() {
    if (!out_) return;
    out_ = nullptr;
    s_.p.channels.close(channel_);
  }

 private:
  Session& s_;
  int channel_ = 0;
  TextOutput* out_ = nullptr;
};

Text DataModeSequence() {
  Text sequence;
  for (int c : kDataModeCodes) sequence += chr(c);
  return sequence;
}

// Runs one capture phase: every pass polls the keyboard once and reads at
// most one chunk; on_chunk gets each chunk and returns true to end the phase.
// Esc closes the capture file and resumes the main loop; so does a line
// that hangs up, by the Esc of a wait (error 150), telling the user.
template <class OnChunk>
void CapturePhase(Session& s, CaptureFile& capture, OnChunk on_chunk) {
  for (;;) {
    s.PendingKey = s.p.keyboard->poll_key();
    if (s.PendingKey == Text(1, kEsc)) {
      capture.close();
      ResumeMainLoop(s);
    }
    if (SerialAtEnd(s)) {
      // The capture keeps what came; a partial listing is not compiled.
      if (LineGone(s)) {
        capture.close();
        AbandonOnHangUp(s);
      }
      if (s.PendingKey.empty()) s.p.idle();
      continue;
    }
    ReadChunk(s);
    if (on_chunk()) return;
  }
}

void EchoAndCapture(Session& s, CaptureFile& capture) {
  s.Write(s.RxChunk);
  capture.write(s.RxChunk);
}

}  // namespace

void DownloadSectorData(Session& s) {
  Text name = BoardNamePrompt(s, false);
  s.FilesInUse[3] = ltrim(rtrim(name));
  if (name.empty()) ShowMainScreen(s);
  s.SectorFileName = name;
  Text path = CaptureFilePath(s, s.SectorFileName);
  s.FilesInUse[3] = path;
  CaptureFile capture(s, path);

  SetGameSetting(s, "now OFF", "now ON");
  Send(s, "C");
  WaitFor(s, {"(?=Help) ?"});
  Send(s, DataModeSequence());
  WaitFor(s, {":"});
  Send(s, "I");

  CapturePhase(s, capture, [&] {
    EchoAndCapture(s, capture);
    if (find(1, s.RxChunk, ":") == 0) return false;
    Send(s, "R");
    return true;
  });
  CapturePhase(s, capture, [&] {
    EchoAndCapture(s, capture);
    return find(1, s.RxChunk, ":") > 0;
  });

  Send(s, "Q");
  WaitFor(s, {"?=Help)"});
  Send(s, "Q");
  WaitFor(s, {"(?=Help)?"});
  Send(s, "G");

  // A tail left by a download abandoned earlier must not end this one.
  s.TailBuffer.clear();
  CapturePhase(s, capture, [&] {
    AppendToTailBuffer(s.TailBuffer, s.RxChunk);
    EchoAndCapture(s, capture);
    if (find(1, s.TailBuffer, "(?=Help)?") > 0) return true;
    if (find(1, s.TailBuffer, "[PAUSE]") > 0) Send(s, " ");
    return false;
  });
  capture.close();

  SetGameSetting(s, "now ON", "now OFF");
  Send(s, "D");
  WaitFor(s, {")?"});
  s.p.process->run("ZAXCON.EXE ::" + ltrim(rtrim(s.p.process->command_tail())) + " " +
                   s.ConfigText(config_line::kDataPath) + s.SectorFileName);
}

}  // namespace dorvane
