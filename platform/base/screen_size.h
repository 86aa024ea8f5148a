#pragma once
// The size of the console every screen is laid out for, and the size the
// game is told its terminal has.

namespace dorvane {

constexpr int kRows = 25;
constexpr int kColumns = 80;

}  // namespace dorvane
