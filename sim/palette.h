#pragma once
// The game's colours (SGR parameters), used through Game::C so that they
// disappear with the ANSI setting off.
namespace gamesim::colour {

inline constexpr const char* kReset = "0";
inline constexpr const char* kLabel = "0;35";    // magenta: labels and prompt words
inline constexpr const char* kValue = "1;36";    // bright cyan: numbers
inline constexpr const char* kText = "0;32";     // green: running text
inline constexpr const char* kBracket = "1;33";  // yellow: brackets, headings
inline constexpr const char* kWhite = "1;37";
inline constexpr const char* kAlarm = "1;31";  // red: danger
inline constexpr const char* kNote = "1;34";   // blue: asides

}  // namespace gamesim::colour
