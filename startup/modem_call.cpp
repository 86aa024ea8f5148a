#include "startup/modem_call.h"

#include <algorithm>

#include "platform/base/extended_keys.h"
#include "platform/links/held_line.h"
#include "startup/serial_channel.h"

namespace dorvane {
namespace {

// The modem on the serial channel; the keys are read for Esc and Alt-X alone.
class SerialDialLine : public DialLine {
 public:
  explicit SerialDialLine(Session& s) : s_(s) {}
  void send(std::string_view bytes) override { Send(s_, bytes); }
  void show(std::string_view text) override { s_.Write(s_.EscPrefix + "0;37;40m" + std::string(text)); }

  Event wait(Clock::time_point deadline) override {
    for (;;) {
      if (!SerialAtEnd(s_)) {
        ReadChunk(s_);
        return {Event::kBytes, s_.RxChunk};
      }
      const std::string key = s_.p.keyboard ? s_.p.keyboard->poll_key() : std::string();
      if (key == "\x1b") return {Event::kEscape, ""};
      if (key == ExtendedKey(scan::kAltX)) throw ExitKeyPressed{};
      if (!key.empty()) continue;  // no other key means anything while the modem dials
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || (s_.p.link && s_.p.link->hung_up())) return {};
      s_.p.idle(Platform::WakeOn::KeysAndLine, static_cast<int>(std::min<long long>(left, 60000)));
    }
  }

 private:
  Session& s_;
};

// What came behind CONNECT is read by the main loop first, as if just arrived.
void KeepOnLine(Session& s, std::string bytes) {
  if (bytes.empty() || !s.p.link) return;
  std::unique_ptr<Channel> taken = s.p.channels.release(s.p.link);
  std::unique_ptr<ByteLink> line(dynamic_cast<ByteLink*>(taken.release()));
  ByteLink& held = s.p.channels.attach(s.serial_channel, std::make_unique<HeldLine>(std::move(line), std::move(bytes)));
  s.p.adopt_link(held);
}

}  // namespace

void DialBoard(Session& s) {
  s.Write(s.EscPrefix + "3;1H" + s.EscPrefix + "1;37;40m" + "Dialing the board; Esc abandons, the terminal stays." +
          "\r\n");
  SerialDialLine line(s);
  DialOutcome outcome = DialModem(line, *s.Dial);
  s.HandOverNotice = outcome.result;
  KeepOnLine(s, std::move(outcome.leftover));
}

}  // namespace dorvane
