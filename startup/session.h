#pragma once
// The program-wide state: the platform services and every shared variable
// the routines hand to each other, under the names the routines use.
#include <array>
#include <string>
#include <vector>

#include "platform/number.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace dorvane {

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

  // Configuration, lines 1 to 50.
  std::array<Text, 51> ConfigTextLines{};
  std::array<Single, 51> ConfigValueLines{};
  Text& ConfigText(int k) { return ConfigTextLines.at(k); }
  Single& ConfigValue(int k) { return ConfigValueLines.at(k); }

  // Serial link.
  int serial_channel = 0;
  Text RxChunk;

  // Error handler.
  Text ErrorDeviceText;

  // Main loop.
  Text PendingKey;

  // Menus.
  std::vector<Text> TradingMenu, StealingMenu;

  // Sibling tools.
  Text SectorFileName;

  // Prompt matcher.
  std::array<Text, 51> PromptSet{};  // entries 1 to 50
  int PromptCount = 0;
  int MatchIndex = 0;
  Text MatchedText;
  Text LineBuffer;

  // Abort report.
  Text AbortReason;

  // Port trade negotiation.
  Single TradeType = 0, Commodity = 0, Selling = 0, PriceFactor = 0;
  Text HoldsText, OfferText, TurnsLeftText;

  // Trade runs.
  Text AlternateSector;
  Single TimesToPort = 0;
  Text StartSector, NextSector;

  // Steal run.
  Single StealType = 0, StealTimes = 0, Experience = 0, StealCap = 0;

  // Sector download.
  Text TailBuffer;

  // Writes to the console channel.
  void Write(std::string_view bytes) { p.console.write(bytes); }
  void WriteLine(std::string_view bytes) { p.console.write_line(bytes); }
};

}  // namespace dorvane
