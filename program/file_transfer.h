#pragma once
// File transfer through lrzsz: a ZMODEM start from the board runs rz (the
// board sends) or asks for files and runs sz (the board's rz waits); Alt-T
// downloads or uploads by hand with ZMODEM, YMODEM or XMODEM.
#include <string>

#include "startup/shared/session.h"

namespace dorvane {

namespace scan {
inline constexpr int kAltT = 20;
}

// The main loop's look at received bytes: what to show of them. A ZMODEM
// start is kept back, with every byte after it, for StartTransferIfSeen.
Text WatchForTransfer(Session& s, Text received);
// A transfer WatchForTransfer saw begin waits to be run.
bool TransferSeen(Session& s);
// Runs the transfer that WatchForTransfer saw begin, if any; then back to
// the main loop.
void StartTransferIfSeen(Session& s);
// Alt-T.
[[noreturn]] void FileTransferMenu(Session& s);

}  // namespace dorvane
