// The telnet option parser (dorvane's side of the codec) under anything a
// board sends. The first byte sets the largest read; the rest is the wire,
// received once whole and once in random reads. Checked:
// - the data bytes and the answers do not depend on where reads end;
// - a wire without IAC is data as it came, but for the NUL of each CR NUL
//   (the board has not agreed to BINARY without an IAC);
// - only the options dorvane accepts ever become enabled;
// - answers stay in proportion to what came: no board can make dorvane
//   send more than a few bytes for each byte it sent.
// Unasked COMPRESS2 (IAC SB 86 ..., also begun by a stray IAC inside another
// subnegotiation) once made libtelnet inflate what followed; such wires are
// in the corpus.
#include <string>

#include "fuzz/fuzz_common.h"
#include "platform/links/telnet_codec.h"

using namespace dorvane;

namespace {

struct Received {
  std::string data, answers;
};

bool Accepted(unsigned char option) {
  using namespace telnet_option;
  return option == kBinary || option == kEcho || option == kSuppressGoAhead || option == kTerminalType ||
         option == kWindowSize;
}

std::string WithoutNulAfterCr(std::string_view wire) {
  std::string out;
  bool after_cr = false;
  for (char c : wire) {
    if (!(after_cr && c == '\0')) out += c;
    after_cr = c == '\r';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view wire(reinterpret_cast<const char*>(data) + 1, size - 1);

  TelnetCodec whole_codec(TerminalProfile());
  whole_codec.open();
  const std::string opening = whole_codec.take_output();
  Received whole;
  whole_codec.receive(wire, whole.data);
  whole.answers = whole_codec.take_output();

  TelnetCodec cut_codec(TerminalProfile());
  cut_codec.open();
  cut_codec.take_output();
  Received cut;
  for (std::string_view read : dorvane::fuzz::CutIntoChunks(wire, dorvane::fuzz::HashOf(wire), 1 + data[0] % 64)) {
    cut_codec.receive(read, cut.data);
    cut.answers += cut_codec.take_output();
  }

  FUZZ_CHECK(whole.data == cut.data, "data differs when the wire comes in pieces (%zu vs %zu bytes)", whole.data.size(),
             cut.data.size());
  FUZZ_CHECK(whole.answers == cut.answers, "answers differ when the wire comes in pieces");
  if (wire.find('\xff') == std::string_view::npos)
    FUZZ_CHECK(whole.data == WithoutNulAfterCr(wire), "a wire without IAC lost or gained data bytes");
  for (int option = 0; option < 256; ++option) {
    const auto o = static_cast<unsigned char>(option);
    FUZZ_CHECK(Accepted(o) || (!whole_codec.local_enabled(o) && !whole_codec.remote_enabled(o)),
               "option %d was enabled", option);
  }
  FUZZ_CHECK(whole.answers.size() <= 4 * wire.size() + opening.size(), "%zu bytes of answers to %zu bytes",
             whole.answers.size(), wire.size());
  return 0;
}
