#pragma once
// The program-wide state: the platform services and every shared variable
// the routines hand to each other, under the names the routines use.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/number.h"
#include "platform/base/text.h"
#include "platform/platform.h"
#include "startup/config_lines.h"
#include "startup/modem_dialer.h"

namespace dorvane {

// The state one subsystem keeps between its own routines, defined beside its
// code; the session holds it, and only that subsystem reaches inside.
struct PromptMatcherState;  // dialogue/prompt_matcher.h
struct PortTradeState;      // trading/port_trade.h
struct TradeRunState;       // trading/trade_runs.h
struct StealRunState;       // stealing/steal_run.h
struct MacroPlayerState;    // terminal/macro_player.h
struct FileTransferState;   // program/file_transfer.cpp

struct Session {
  explicit Session(Platform& platform) : p(platform) {}
  Platform& p;

  // Start-up.
  int console_channel = 0;
  Text EscPrefix;
  Text TitleBar;
  std::array<Text, 11> FilesInUse{};  // entries 1 to 10
  Text ComPortText, BaudRateText, ConfigFileName;
  int CommandLineIncomplete = 0;

  // Configuration, lines 1 to config_line::kLimit + 1 (the line that ends
  // the program).
  std::array<Text, config_line::kLimit + 2> ConfigTextLines{};
  std::array<Single, config_line::kLimit + 2> ConfigValueLines{};
  Text& ConfigText(int k) { return ConfigTextLines.at(k); }
  Single& ConfigValue(int k) { return ConfigValueLines.at(k); }

  // Serial link.
  int serial_channel = 0;
  Text RxChunk;
  // The board as the user names it (--name), for the status row; "" is the port.
  Text BoardName;
  // The modem dial to make once the line is open (the first start only:
  // after a hand-over the call is still up).
  std::optional<DialPlan> Dial;

  // Error handler.
  Text ErrorDeviceText;

  // Main loop.
  Text PendingKey;

  // Menus.
  std::vector<Text> TradingMenu, StealingMenu;

  // Sibling tools.
  Text SectorFileName;
  // A call from the board book: the board's sector file name, which Enter
  // alone at a board-name field takes.
  Text DefaultSectorFileName;
  // How the last tool ended, when it ended badly, or how the dial ended:
  // shown under the main screen.
  Text HandOverNotice;

  // The prompt matcher's result, and the field editor's.
  Text MatchedText;

  // Abort report.
  Text AbortReason;

  // Port trade negotiation, what its callers share.
  Single TradeType = 0;
  Text TurnsLeftText;

  // Sector download.
  Text TailBuffer;

  // Each made on its subsystem's first use (SubsystemState).
  std::shared_ptr<PromptMatcherState> prompt_matcher;
  std::shared_ptr<PortTradeState> port_trade;
  std::shared_ptr<TradeRunState> trade_run;
  std::shared_ptr<StealRunState> steal_run;
  std::shared_ptr<MacroPlayerState> macro_player;
  std::shared_ptr<FileTransferState> file_transfer;

  // Writes to the console channel.
  void Write(std::string_view bytes) { p.console.write(bytes); }
  void WriteLine(std::string_view bytes) { p.console.write_line(bytes); }
};

// A subsystem's state in the session, made (all fields zero or empty) on
// first use; called where State is complete, by its own subsystem.
template <class State>
State& SubsystemState(std::shared_ptr<State>& slot) {
  if (!slot) slot = std::make_shared<State>();
  return *slot;
}

}  // namespace dorvane
