#pragma once
// The telnet protocol between the data bytes and the network, on libtelnet:
// option negotiation, IAC doubling and undoubling, and the CR rules of the
// network virtual terminal when BINARY is off. Both ends use it: dorvane as
// the terminal, gamesim as the board.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/links/telnet_gate.h"

struct telnet_t;
union telnet_event_t;

namespace dorvane {

namespace telnet_option {
constexpr unsigned char kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kTerminalType = 24, kWindowSize = 31,
                        kTerminalSpeed = 32;
}  // namespace telnet_option

namespace telnet_command {
constexpr unsigned char kSe = 240, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254, kIac = 255;
}  // namespace telnet_command

// What one end agrees to; every option not listed is refused.
struct TelnetProfile {
  struct Option {
    unsigned char option;
    bool local;   // we perform it when asked (WILL)
    bool remote;  // we let the other end perform it (DO)
  };
  std::vector<Option> accepted;
  // Requests sent as soon as the connection stands: {kWill or kDo, option}.
  std::vector<std::pair<unsigned char, unsigned char>> opening;
  std::string terminal_type;       // answered to TERMINAL-TYPE SEND, when we perform it
  int columns = 0, rows = 0;       // sent as the window size once we perform NAWS
  long speed = 0;                  // answered to TERMINAL-SPEED SEND, when we perform it
  bool ask_terminal_type = false;  // a board asks for it once the terminal agrees
};

// dorvane's side: BINARY both ways, SUPPRESS-GO-AHEAD, the board's ECHO,
// NAWS 80x25, TERMINAL-TYPE "ANSI" and, given a line speed, TERMINAL-SPEED
// (that speed both ways, as a modem line would give it).
TelnetProfile TerminalProfile(long bits_per_second = 0);

class TelnetCodec {
 public:
  explicit TelnetCodec(TelnetProfile profile);
  ~TelnetCodec();
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  // Queues the opening requests.
  void open();
  // Bytes from the network: their data bytes are appended to data; answers
  // to the other end's commands are queued for output.
  void receive(std::string_view wire, std::string& data);
  // Data bytes to the network: IAC doubled; while our BINARY is off a CR
  // not followed by LF goes as CR NUL.
  void send(std::string_view data);
  // Everything queued for the network since the last call.
  std::string take_output();

  bool local_enabled(unsigned char option) const { return local_[option]; }
  bool remote_enabled(unsigned char option) const { return remote_[option]; }
  // What the other end said of itself (a board learns the terminal's).
  const std::string& peer_terminal_type() const { return peer_terminal_type_; }
  std::pair<int, int> peer_window() const { return peer_window_; }

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void handle(const telnet_event_t& event);
  void on_local(unsigned char option, bool enabled);
  void on_remote(unsigned char option, bool enabled);
  void on_subnegotiation(unsigned char option, std::string_view bytes);
  void on_data(std::string_view bytes);

  TelnetProfile profile_;
  struct OptionTable;
  std::unique_ptr<OptionTable> table_;  // libtelnet's form of profile_.accepted
  telnet_t* telnet_ = nullptr;
  TelnetGate gate_;  // between the wire and libtelnet
  std::string output_;
  std::string* data_ = nullptr;  // where receive() is putting data bytes
  bool after_cr_ = false;        // the last data byte received was a CR
  bool local_[256] = {};
  bool remote_[256] = {};
  std::string peer_terminal_type_;
  std::pair<int, int> peer_window_{0, 0};
};

}  // namespace dorvane
