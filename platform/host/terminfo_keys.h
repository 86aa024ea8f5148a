#pragma once
// The key capabilities of a terminal description and the PC keys they are:
// kf1-kf63 (ncurses numbers kf13-kf24 Shift-F1..F12, kf25-kf36 Ctrl,
// kf37-kf48 Ctrl-Shift, kf49-kf60 Alt, kf61-kf63 Alt-Shift), the cursor
// keys and their Shift forms, and the extended kLFT5-style names, whose
// digit is xterm's modifier parameter.
#include <functional>
#include <string>

#include "platform/host/key_decoder.h"

namespace dorvane {

// Adds to decoder every key capability that capability() gives a string
// for ("" when the terminal has none). Where two share a sequence, the key
// without modifiers wins.
void AddTerminfoKeys(KeyDecoder& decoder, const std::function<std::string(const char*)>& capability);

}  // namespace dorvane
