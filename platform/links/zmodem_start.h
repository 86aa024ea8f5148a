#pragma once
// Watches what the board sends for the hex header that opens a ZMODEM
// transfer: ZRQINIT (the board's sz is about to send) or ZRINIT (its rz is
// waiting for files). Only "*" ZDLE "B" with its type and a good CRC-16
// counts, however the reads split it; a chat line holding "**B00" is text.
#include <string>
#include <string_view>

namespace dorvane {

enum class ZmodemStart { kNone, kBoardSends, kBoardReceives };

class ZmodemStartWatch {
 public:
  struct Seen {
    std::string text;  // what to show: everything that is not a header
    ZmodemStart start = ZmodemStart::kNone;
    std::string lead;  // with a start: the header and every byte after it
  };
  // The next bytes off the line. Bytes that may begin a header are held
  // back until the bytes after them decide; the pads ("*") of a header are
  // shown when a read ends on them (they are text as often as not), and
  // given to the program all the same once the header is complete.
  Seen scan(std::string_view bytes);
  // Forgets what was held (the line went to a program meanwhile).
  void reset();

 private:
  bool viable() const;
  std::string held_;  // a header's beginning, from its first pad
  size_t shown_ = 0;  // how many of held_'s first bytes were already shown
};

// The end of a ZMODEM session: the ZFIN hex header both sides send, then
// the sender's "OO". What a board sends after it is text again.
extern const std::string_view kZfin;
// Bytes with the session's end (ZFIN headers with their line ends and XON,
// "OO") taken off their front.
std::string_view AfterSessionEnd(std::string_view bytes);

// The CRC-16 of ZMODEM's headers (XMODEM's: polynomial 0x1021, start 0).
unsigned Crc16(std::string_view bytes, unsigned crc = 0);

}  // namespace dorvane
