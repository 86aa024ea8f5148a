#pragma once
// The configuration lines by what they hold. The file names a line only by
// its number; dorvane and the setup tool both read and write it through
// these names.

namespace dorvane::config_line {

inline constexpr int kDataPath = 1;              // the sector files' folder, used as stored
inline constexpr int kTurnFloor = 2;             // runs stop when turns left + 2 fall below it
inline constexpr int kSellEveryOfferedHold = 4;  // "YES": the quantity the game offers
// "YES": never trade commodity c (1 Fuel Ore, 2 Organics, 3 Equipment).
inline constexpr int kNeverTradeFuelOre = 5;
inline constexpr int kNeverTradeOrganics = 6;
inline constexpr int kNeverTradeEquipment = 7;

// The haggling lines, three a commodity: line base + 3c. The first and final
// factors are written as percentages.
inline constexpr int kSellingFirstFactor = 18;  // 21, 24, 27
inline constexpr int kSellingFinalFactor = 19;  // 22, 25, 28
inline constexpr int kSellingFactorStep = 20;   // 23, 26, 29
inline constexpr int kBuyingFirstFactor = 27;   // 30, 33, 36
inline constexpr int kBuyingFinalFactor = 28;   // 31, 34, 37
inline constexpr int kBuyingFactorStep = 29;    // 32, 35, 38
constexpr int Haggling(int base, int commodity) { return base + 3 * commodity; }

inline constexpr int kPointsPerHold = 39;  // experience points per hold stolen

// The most lines a file may hold: one more ends the program.
inline constexpr int kLimit = 49;

}  // namespace dorvane::config_line
