/*
 * Passes a list of words from a process to its direct child in one string: the sender's process
 * id, then each word in hex, parted by blanks. HandOverRecord only builds the value; putting it in
 * the child's environment is the caller's part. The reader checks the id first, then decodes all
 * the words or returns none.
 */
#include "platform/base/hand_over_record.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace dorvane {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

// "x" and two hex digits a byte: blanks, "=" and control bytes all survive,
// and an empty word is still a word.
std::string Encode(const std::string& word) {
  std::string out = "x";
  // Unsigned, so that a byte of 0x80 or more shifts to 8 to 15 and not to a negative index.
  for (unsigned char c : word) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> Decode(const std::string& coded) {
  // A valid length is odd, "x" and whole pairs, which also keeps coded[i + 1] in range below.
  if (coded.empty() || coded[0] != 'x' || coded.size() % 2 == 0) return std::nullopt;
  std::string out;
  for (size_t i = 1; i < coded.size(); i += 2) {
    int high = HexDigit(coded[i]), low = HexDigit(coded[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high << 4 | low);
  }
  return out;
}

}  // namespace

std::string HandOverRecord(const std::vector<std::string>& words) {
  std::string value = std::to_string(getpid());
  for (const std::string& w : words) value += " " + Encode(w);
  return value;
}

std::optional<std::vector<std::string>> ReadHandOverRecord(const char* name) {
  const char* value = getenv(name);
  if (!value) return std::nullopt;
  std::istringstream in(value);
  std::string stamp;
  if (!(in >> stamp) || stamp != std::to_string(getppid())) return std::nullopt;
  std::vector<std::string> words;
  for (std::string coded; in >> coded;) {
    std::optional<std::string> word = Decode(coded);
    if (!word) return std::nullopt;
    words.push_back(*word);
  }
  return words;
}

}  // namespace dorvane
