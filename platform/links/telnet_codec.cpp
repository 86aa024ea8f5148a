/*
 * Translates between data bytes and telnet wire bytes through one libtelnet instance, without
 * touching a socket. What is meant for the network gathers in output_, so the caller has to fetch
 * it with take_output() after open(), send() and receive(). While these calls run, libtelnet
 * reports back through OnEvent(), which keeps local_ and remote_ up to date; those flags decide
 * how CR is treated and which subnegotiations the gate lets in.
 */
#include "platform/links/telnet_codec.h"

#include <libtelnet.h>

#include <cstdlib>
#include <new>

#include "platform/base/screen_size.h"

namespace dorvane {

using namespace telnet_option;

struct TelnetCodec::OptionTable {
  std::vector<telnet_telopt_t> entries;
};

TelnetProfile TerminalProfile(long bits_per_second) {
  TelnetProfile p;
  p.accepted = {
      {kBinary, true, true},      {kSuppressGoAhead, true, true}, {kEcho, false, true},
      {kWindowSize, true, false}, {kTerminalType, true, false},
  };
  p.opening = {
      {telnet_command::kWill, kBinary}, {telnet_command::kDo, kBinary},       {telnet_command::kDo, kSuppressGoAhead},
      {telnet_command::kDo, kEcho},     {telnet_command::kWill, kWindowSize}, {telnet_command::kWill, kTerminalType},
  };
  // The speed is not among the opening requests, so it is agreed only if the board asks for it.
  if (bits_per_second > 0) p.accepted.push_back({kTerminalSpeed, true, false});
  p.speed = bits_per_second;
  p.terminal_type = "ANSI";
  p.columns = kColumns;
  p.rows = kRows;
  return p;
}

// libtelnet keeps a pointer to the entries, not a copy: the table must live as long as telnet_ and
// not grow after telnet_init(). The entry -1 marks its end.
TelnetCodec::TelnetCodec(TelnetProfile profile) : profile_(std::move(profile)), table_(new OptionTable) {
  for (const TelnetProfile::Option& o : profile_.accepted)
    table_->entries.push_back({static_cast<short>(o.option),
                               static_cast<unsigned char>(o.local ? TELNET_WILL : TELNET_WONT),
                               static_cast<unsigned char>(o.remote ? TELNET_DO : TELNET_DONT)});
  table_->entries.push_back({-1, 0, 0});
  telnet_ = telnet_init(table_->entries.data(), &TelnetCodec::OnEvent, 0, this);
  if (!telnet_) throw std::bad_alloc();
}

TelnetCodec::~TelnetCodec() { telnet_free(telnet_); }

// local_ and remote_ stay false here; they change when the other end's reply comes in through
// receive().
void TelnetCodec::open() {
  for (auto [command, option] : profile_.opening) telnet_negotiate(telnet_, command, option);
}

void TelnetCodec::receive(std::string_view wire, std::string& data) {
  data_ = &data;
  // An option on in either direction opens the gate: a window size comes for one the other end
  // performs, a terminal type request for one we perform.
  gate_.feed(
      wire, [this](std::string_view bytes) { telnet_recv(telnet_, bytes.data(), bytes.size()); },
      [this](unsigned char option) { return local_[option] || remote_[option]; });
  data_ = nullptr;
}

void TelnetCodec::send(std::string_view data) {
  if (local_[kBinary]) {
    telnet_send(telnet_, data.data(), data.size());
    return;
  }
  static constexpr char kCrNul[] = {'\r', '\0'};
  size_t start = 0;
  // "a\rb" goes out as "a", CR NUL, "b", while "\r\n" stays whole. A CR that ends the data gets
  // its NUL too, since what the next call brings is unknown.
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '\r' || (i + 1 < data.size() && data[i + 1] == '\n')) continue;
    telnet_send(telnet_, data.data() + start, i - start);
    telnet_send(telnet_, kCrNul, 2);
    start = i + 1;
  }
  telnet_send(telnet_, data.data() + start, data.size() - start);
}

std::string TelnetCodec::take_output() { return std::exchange(output_, std::string()); }

void TelnetCodec::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<TelnetCodec*>(self)->handle(*event);
}

void TelnetCodec::handle(const telnet_event_t& e) {
  switch (e.type) {
    case TELNET_EV_DATA: on_data({e.data.buffer, e.data.size}); break;
    case TELNET_EV_SEND: output_.append(e.data.buffer, e.data.size); break;
    // DO and DONT concern what we perform, WILL and WONT what the other end performs.
    case TELNET_EV_DO: on_local(e.neg.telopt, true); break;
    case TELNET_EV_DONT: on_local(e.neg.telopt, false); break;
    case TELNET_EV_WILL: on_remote(e.neg.telopt, true); break;
    case TELNET_EV_WONT: on_remote(e.neg.telopt, false); break;
    case TELNET_EV_TTYPE:
      if (e.ttype.cmd == TELNET_TTYPE_SEND && local_[kTerminalType] && !profile_.terminal_type.empty())
        telnet_ttype_is(telnet_, profile_.terminal_type.c_str());
      else if (e.ttype.cmd == TELNET_TTYPE_IS && e.ttype.name)
        peer_terminal_type_ = e.ttype.name;
      break;
    case TELNET_EV_SUBNEGOTIATION: on_subnegotiation(e.sub.telopt, {e.sub.buffer, e.sub.size}); break;
    default:
      // Go-ahead, NOP and the other bare commands mean nothing to a byte
      // link; libtelnet recovers from the protocol errors it warns about.
      break;
  }
}

void TelnetCodec::on_local(unsigned char option, bool enabled) {
  local_[option] = enabled;
  if (enabled && option == kWindowSize && profile_.columns > 0) {
    // Two bytes each, high byte first: 80 by 25 goes as 0 80 0 25. libtelnet doubles a 255 among
    // them.
    const char size[] = {static_cast<char>(profile_.columns >> 8), static_cast<char>(profile_.columns & 0xff),
                         static_cast<char>(profile_.rows >> 8), static_cast<char>(profile_.rows & 0xff)};
    telnet_subnegotiation(telnet_, kWindowSize, size, sizeof size);
  }
}

void TelnetCodec::on_remote(unsigned char option, bool enabled) {
  remote_[option] = enabled;
  if (enabled && option == kTerminalType && profile_.ask_terminal_type) telnet_ttype_send(telnet_);
}

void TelnetCodec::on_subnegotiation(unsigned char option, std::string_view b) {
  constexpr char kIs = 0, kSend = 1;
  if (option == kTerminalSpeed && b == std::string_view(&kSend, 1) && local_[kTerminalSpeed] && profile_.speed > 0) {
    // For 9600 this is a zero byte followed by "9600,9600".
    const std::string answer = kIs + std::to_string(profile_.speed) + "," + std::to_string(profile_.speed);
    telnet_subnegotiation(telnet_, kTerminalSpeed, answer.data(), answer.size());
    return;
  }
  if (option == kWindowSize && b.size() == 4 && remote_[kWindowSize]) {
    // Without the cast a byte above 127 could turn negative where char is signed and spoil the
    // sum.
    auto byte = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    peer_window_ = {byte(0) << 8 | byte(1), byte(2) << 8 | byte(3)};
  }
}

// Without the other end's BINARY a lone CR comes as CR NUL: the NUL goes,
// even when it arrives in the next read.
void TelnetCodec::on_data(std::string_view bytes) {
  if (remote_[kBinary]) {
    data_->append(bytes);
    after_cr_ = !bytes.empty() && bytes.back() == '\r';
    return;
  }
  for (char c : bytes) {
    // The flag is updated for a dropped NUL as well, so of CR NUL NUL only the first NUL goes.
    if (!(after_cr_ && c == '\0')) data_->push_back(c);
    after_cr_ = c == '\r';
  }
}

}  // namespace dorvane
