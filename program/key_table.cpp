/*
 * Maps an extended key in PendingKey to one action through a constant table. DispatchKey finds the
 * row by scan code, prepares PendingKey as that row asks and calls its function with the session.
 * Actions of other modules and the small ones defined here share one signature, so a key is bound
 * by adding a row.
 */
#include "program/key_table.h"

#include <array>

#include "platform/base/extended_keys.h"
#include "program/file_transfer.h"
#include "program/sibling_tools.h"
#include "sectors/download.h"
#include "sectors/viewer.h"
#include "startup/error_handler.h"
#include "stealing/steal_run.h"
#include "terminal/hang_up_key.h"
#include "terminal/main_loop.h"
#include "terminal/menus.h"
#include "terminal/scrollback_view.h"
#include "trading/port_trade.h"
#include "trading/trade_runs.h"

namespace dorvane {
namespace {

struct KeyEntry {
  int scan_code;     // the key is ExtendedKey(scan_code)
  bool blank_first;  // PendingKey becomes a single blank before the action
  void (*action)(Session&);
};

void Exit(Session& s) { ExitSequence(s); }

// Alt-B: a board's transfer that begins under the view closes it and runs.
void Scrollback(Session& s) { ScrollbackView(s, WatchForTransfer, TransferSeen); }

// In the order tested.
const std::array kKeyTable = {
    KeyEntry{scan::kF1, true, RunTradeLoop},
    KeyEntry{scan::kF2, true, TradeAtCurrentPort},
    KeyEntry{scan::kF3, true, RunStealLoop},
    KeyEntry{scan::kF4, true, DownloadSectorData},
    KeyEntry{scan::kF5, true, ShowSectorInformation},
    KeyEntry{scan::kF9, true, PortHelpScreen},
    KeyEntry{scan::kAltF, false, StartSectorInformationTool},
    KeyEntry{scan::kAltH, false, DisabledFunction},
    KeyEntry{scan::kF6, false, StartSetupTool},
    KeyEntry{scan::kF7, false, SwitchGameSettingOff},
    KeyEntry{scan::kF8, false, SwitchGameSettingOn},
    KeyEntry{scan::kAltZ, true, KeyCommandScreen},
    KeyEntry{scan::kAltX, true, Exit},
    KeyEntry{scan::kAltS, false, Shell},
    KeyEntry{scan::kAltC, false, Clear},
    KeyEntry{scan::kAltB, false, Scrollback},
    KeyEntry{scan::kAltG, false, HangUpLine},
    KeyEntry{scan::kAltT, false, FileTransferMenu},
};

}  // namespace

void DispatchKey(Session& s) {
  // An extended key is two bytes, NUL and then the scan code; ordinary characters and an empty
  // PendingKey stop here.
  if (s.PendingKey.size() != 2 || s.PendingKey[0] != '\0') return;
  // Without the cast a code above 127 could turn negative and match no row. Alt-T has scan code
  // 20, so its second byte gives 20 and FileTransferMenu runs.
  int code = static_cast<unsigned char>(s.PendingKey[1]);
  for (const KeyEntry& entry : kKeyTable) {
    if (entry.scan_code != code) continue;
    // Set before the call, since an action may never return here.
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
  // ShowMainScreen does not return, so the key is cleared first.
  s.PendingKey.clear();
  ShowMainScreen(s);
}

void Clear(Session& s) {
  // The row for Alt-C has blank_first false, so the blank is set here.
  s.PendingKey = " ";
  s.Write(s.EscPrefix + "1;37;40m" + "\r\n");
  ShowMainScreen(s);
}

}  // namespace dorvane
