#pragma once
// A fixed stream of colour ANSI screens as a BBS door game sends them:
// clears, placed fields, colour changes, code page 437 boxes, bars and
// rules, and CR LF listings long enough to scroll. The same bytes on every
// machine (its own generator, fixed seed). Only the CP437 range 0xB0-0xDF
// stands above 127, so a VT peer reads no C1 control out of it.
#include <cstdint>
#include <string>

namespace bench {

class AnsiStream {
 public:
  static std::string Make(size_t at_least) {
    AnsiStream g;
    while (g.s_.size() < at_least) {
      g.PortScreen();
      g.Listing(60);
      g.MenuScreen();
      g.Listing(40);
    }
    return g.s_;
  }

  // The escape-dense streams, where a console spends most of its time in
  // sequences: a cursor move and a colour change before every character.
  static std::string PerCharacter(size_t at_least) {
    AnsiStream g;
    while (g.s_.size() < at_least) g.PlacedCharacters(2000);
    return g.s_;
  }
  // Code page 437 art: shaded blocks and lines, the colour changed every
  // one to three glyphs.
  static std::string Art(size_t at_least) {
    AnsiStream g;
    while (g.s_.size() < at_least) g.ArtScreen();
    return g.s_;
  }
  // Both of those between the game's ordinary screens.
  static std::string DenseMix(size_t at_least) {
    AnsiStream g;
    while (g.s_.size() < at_least) {
      g.ArtScreen();
      g.Listing(20);
      g.PlacedCharacters(500);
      g.PortScreen();
    }
    return g.s_;
  }
  // The game's listings line after line from row 25, every line scrolling
  // the screen up.
  static std::string Scrolling(size_t at_least) {
    AnsiStream g;
    g.At(25, 1);
    while (g.s_.size() < at_least) g.Listing(100);
    return g.s_;
  }
  // Long runs of text with no sequence in them, wrapping at column 80:
  // a file listed, a message read.
  static std::string PlainRuns(size_t at_least) {
    AnsiStream g;
    const char* words[] = {"the ", "Ferrengi ", "trader ", "warped ", "to ", "sector ", "holds ", "of ", "ore, "};
    while (g.s_.size() < at_least) {
      for (int i = 0; i < 60; ++i) g.s_ += words[g.Pick(9)];
      g.s_ += "\r\n";
    }
    return g.s_;
  }

 private:
  // splitmix64: the same numbers with every standard library.
  uint64_t state_ = 437;
  int Pick(int n) {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<int>((z ^ (z >> 31)) % static_cast<uint64_t>(n));
  }
  std::string N(int n) { return std::to_string(n); }
  void Csi(const std::string& body) { s_ += "\x1b[" + body; }
  void At(int row, int column) { Csi(N(row) + ";" + N(column) + "H"); }
  void Colour() { Csi(N(Pick(2)) + ";" + N(30 + Pick(8)) + ";" + N(40 + Pick(2) * Pick(8)) + "m"); }
  void Repeat(int n, char c) { s_.append(static_cast<size_t>(n), c); }

  // A boxed trading report: title bar, double-line frame, fields placed by
  // row and column, bar graphs of shaded blocks.
  void PortScreen() {
    Csi("0m");
    Csi("2J");
    Csi("1;37;44m");
    s_ += " Commerce report for Sector " + N(1 + Pick(1000)) + ": Trading Port class " + N(1 + Pick(8));
    Csi("K");
    Csi("0;36m");
    At(3, 1);
    s_ += '\xc9';
    Repeat(78, '\xcd');
    s_ += '\xbb';
    const char* goods[] = {"Fuel Ore ", "Organics ", "Equipment"};
    const char shades[] = {'\xb0', '\xb1', '\xb2', '\xdb'};
    for (int r = 4; r < 20; ++r) {
      At(r, 1);
      s_ += '\xba';
      Colour();
      s_ += std::string(" ") + goods[r % 3] + "  ";
      Csi("1;33m");
      s_ += (Pick(2) ? "Buying " : "Selling") + std::string("  ") + N(Pick(3000)) + " ";
      Colour();
      Repeat(1 + Pick(30), shades[Pick(4)]);
      Csi("0m");
      Csi("K");
      At(r, 80);
      Csi("0;36m");
      s_ += '\xba';
    }
    At(20, 1);
    s_ += '\xc8';
    Repeat(78, '\xcd');
    s_ += '\xbc';
    Csi("s");
    At(22, 1);
    Csi("1;35m");
    s_ += "How many holds of Fuel Ore do you want to sell [" + N(Pick(100)) + "]? ";
    Csi("u");
    Csi("2A");
    Csi("10C");
    Csi("0;32m");
    s_ += "\xdc\xdc\xdf\xdf";
  }

  // A single-line menu box in reverse video.
  void MenuScreen() {
    Csi("0;37;40m");
    Csi("2J");
    At(5, 20);
    s_ += '\xda';
    Repeat(38, '\xc4');
    s_ += '\xbf';
    for (int r = 6; r < 16; ++r) {
      At(r, 20);
      s_ += '\xb3';
      Csi(r % 2 ? "7m" : "0;1;37;40m");
      s_ += " <" + std::string(1, static_cast<char>('A' + r)) + "> Option number " + N(r) + "\t";
      Csi("0;37;40m");
      At(r, 59);
      s_ += '\xb3';
    }
    At(16, 20);
    s_ += '\xc0';
    Repeat(38, '\xc4');
    s_ += '\xd9';
    s_ += "\r\n";
  }

  // Plain game text with colours between the words, CR LF line ends and a
  // rule now and then; long enough to scroll the screen.
  void Listing(int lines) {
    for (int i = 0; i < lines; ++i) {
      switch (Pick(4)) {
        case 0:
          Csi("1;32m");
          s_ += "Sector  ";
          Csi("1;33m");
          s_ += ": ";
          Csi("0;36m");
          s_ += N(1 + Pick(1000));
          Csi("0;32m");
          s_ += " in ";
          Csi("1;34m");
          s_ += "uncharted space.";
          break;
        case 1:
          Csi("0;35m");
          s_ += "Warps to Sector(s) ";
          Csi("1;33m");
          s_ += ":  ";
          for (int k = 0; k < 1 + Pick(6); ++k) {
            Csi("0;36m");
            s_ += (k ? " - " : "") + N(1 + Pick(1000));
          }
          break;
        case 2:
          Csi("1;30m");
          Repeat(79, '\xc4');
          break;
        default:
          Colour();
          s_ += "Ports   : " + N(Pick(9)) + ", Class " + N(1 + Pick(8)) + " (BSB) ";
          Csi("0m");
          s_ += "Fighters: " + N(Pick(5000)) + ", Planets: " + N(Pick(3));
          break;
      }
      s_ += "\r\n";
    }
  }

  void PlacedCharacters(int n) {
    for (int i = 0; i < n; ++i) {
      At(1 + Pick(25), 1 + Pick(80));
      Csi(N(Pick(2)) + ";" + N(30 + Pick(8)) + ";" + N(40 + Pick(8)) + "m");
      s_ += static_cast<char>(Pick(3) ? '!' + Pick(94) : 0xb0 + Pick(48));
    }
  }

  void ArtScreen() {
    Csi("0m");
    Csi("2J");
    for (int r = 1; r <= 24; ++r) {
      At(r, 1);
      for (int c = 0; c < 80;) {
        Csi(Pick(4) ? N(30 + Pick(8)) + ";" + N(40 + Pick(8)) + "m" : N(Pick(2)) + ";" + N(30 + Pick(8)) + "m");
        for (int k = 1 + Pick(3); k > 0 && c < 80; --k, ++c) s_ += static_cast<char>(0xb0 + Pick(48));
      }
    }
    s_ += "\r\n";
  }

  std::string s_;
};

}  // namespace bench
