#pragma once
// Keeps subnegotiations for options that are not enabled away from libtelnet:
// libtelnet acts on some of them whatever was agreed (IAC SB COMPRESS2 starts
// inflating what follows). The gate follows the wire as libtelnet reads it,
// so everything else reaches libtelnet byte for byte.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace dorvane {

class TelnetGate {
 public:
  // A subnegotiation body longer than this is dropped whole: none that we
  // act on comes near it, and libtelnet would turn the tail of a longer one
  // into data once its buffer is full.
  static constexpr size_t kLongestBody = 256;

  // Passes the wire on to pass(), but for the subnegotiations whose option
  // enabled() refuses. enabled() is asked at the option byte, once pass()
  // has had everything before it, so a negotiation just before counts.
  void feed(std::string_view wire, const std::function<void(std::string_view)>& pass,
            const std::function<bool(unsigned char)>& enabled);

 private:
  enum class State {
    kData,      // data bytes
    kIac,       // after IAC, held back
    kOption,    // after IAC WILL/WONT/DO/DONT: the option byte
    kSbOption,  // after IAC SB, held back: the option decides
    kBody,      // inside a subnegotiation
    kBodyIac,   // after IAC inside one, held back
  };
  State state_ = State::kData;
  bool keep_ = false;  // the subnegotiation under way goes to libtelnet
  std::string held_;   // IAC SB option and the body, until the subnegotiation ends
};

}  // namespace dorvane
