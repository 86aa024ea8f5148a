/*
 * Turns a pending function or Alt key into a call. Such a key arrives in PendingKey as two
 * characters, a zero and a code, and the first table row with that code supplies the action. Other
 * keys, and codes without a row, stay in PendingKey untouched.
 */
#include "terminal/key_table.h"

#include <array>

#include "sectors/download.h"
#include "sectors/viewer.h"
#include "startup/error_handler.h"
#include "stealing/steal_run.h"
#include "terminal/main_loop.h"
#include "terminal/menus.h"
#include "terminal/scrollback_view.h"
#include "terminal/sibling_tools.h"
#include "trading/port_trade.h"
#include "trading/trade_runs.h"

namespace dorvane {
namespace {

// DispatchKey compares code alone; key only labels the row for the reader.
struct KeyEntry {
  const char* key;
  int code;            // second byte of the two-character key
  bool blank_first;    // PendingKey becomes a single blank before the action
  void (*action)(Session&);
};

void Exit(Session& s) { ExitSequence(s); }

// In the order tested.
const std::array kKeyTable = {
    KeyEntry{"F1", 59, true, RunTradeLoop},
    KeyEntry{"F2", 60, true, TradeAtCurrentPort},
    KeyEntry{"F3", 61, true, RunStealLoop},
    KeyEntry{"F4", 62, true, DownloadSectorData},
    KeyEntry{"F5", 63, true, ShowSectorInformation},
    KeyEntry{"F9", 67, true, PortHelpScreen},
    KeyEntry{"Alt-F", 33, false, StartSectorInformationTool},
    KeyEntry{"Alt-H", 35, false, DisabledFunction},
    KeyEntry{"F6", 64, false, StartSetupTool},
    KeyEntry{"F7", 65, false, SwitchGameSettingOff},
    KeyEntry{"F8", 66, false, SwitchGameSettingOn},
    KeyEntry{"Alt-Z", 44, true, KeyCommandScreen},
    KeyEntry{"Alt-X", 45, true, Exit},
    KeyEntry{"Alt-S", 31, false, Shell},
    KeyEntry{"Alt-C", 46, false, Clear},
    KeyEntry{"Alt-B", 48, false, ScrollbackView},
};

}  // namespace

void DispatchKey(Session& s) {
  if (s.PendingKey.size() != 2 || s.PendingKey[0] != '\0') return;
  // Through unsigned char the code is 0 to 255; a plain char above 127 could come out negative.
  int code = static_cast<unsigned char>(s.PendingKey[1]);
  for (const KeyEntry& entry : kKeyTable) {
    if (entry.code != code) continue;
    // Set before the call because an action such as RunStealLoop does not return.
    if (entry.blank_first) s.PendingKey = " ";
    entry.action(s);
    return;
  }
}

void DisabledFunction(Session& s) {
  s.Write("\r\r\n");
  s.Write(s.EscPrefix + "1;37;40m" + "This function has been disabled in this release." + "\r\n");
  s.Write("\r\r\n");
  s.PendingKey.clear();
}

void Shell(Session& s) {
  s.p.process->shell();
  // Cleared before the main screen is shown, so the Alt-S key is not still pending there.
  s.PendingKey.clear();
  ShowMainScreen(s);
}

void Clear(Session& s) {
  // Leaves the blank itself, as its table row does not ask for one.
  s.PendingKey = " ";
  s.Write(s.EscPrefix + "1;37;40m" + "\r\n");
  ShowMainScreen(s);
}

}  // namespace dorvane
