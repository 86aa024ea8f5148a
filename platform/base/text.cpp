/*
 * Text services that take views and return new strings, except words_of, which returns views into
 * its argument. Arguments are checked while still signed, before the cast to size_t, since a
 * negative count would turn into a huge one. Positions are 1-based outside and 0-based inside,
 * hence the - 1 and + 1 around the library calls. number_of and text_of convert between text and
 * single values, and integer_of does the rounding to 16 bits.
 */
#include "platform/base/text.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/base/run_time_error.h"

namespace dorvane {
namespace {
// The game's numbers have a decimal point whatever the user's locale says.
locale_t CLocale() {
  // Made on first use and kept for the rest of the run.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}
}  // namespace

Text left(std::string_view s, long n) {
  if (n < 0) raise_error(kIllegalFunctionCall);
  // substr cuts n down to what is there, so a count past the end gives the whole text.
  return Text(s.substr(0, static_cast<size_t>(n)));
}

Text right(std::string_view s, long n) {
  if (n < 0) raise_error(kIllegalFunctionCall);
  // Without this the subtraction below would wrap below zero for a count longer than s.
  if (static_cast<size_t>(n) >= s.size()) return Text(s);
  return Text(s.substr(s.size() - static_cast<size_t>(n)));
}

Text mid(std::string_view s, long start) {
  if (start < 1) raise_error(kIllegalFunctionCall);
  // A start past the end is no error: mid("abc", 4) is empty, mid("abc", 3) is "c".
  if (static_cast<size_t>(start) > s.size()) return Text();
  return Text(s.substr(static_cast<size_t>(start - 1)));
}

Text mid(std::string_view s, long start, long n) {
  if (start < 1 || n < 0) raise_error(kIllegalFunctionCall);
  if (static_cast<size_t>(start) > s.size()) return Text();
  return Text(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n)));
}

Text ltrim(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return Text(s.substr(i));
}

Text rtrim(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return Text(s.substr(0, n));
}

Text upper(std::string_view s) {
  Text out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

long find(long start, std::string_view s, std::string_view t) {
  if (start < 1) raise_error(kIllegalFunctionCall);
  // So an empty s gives 0 even for an empty t, which otherwise is found at start itself.
  if (static_cast<size_t>(start) > s.size()) return 0;
  size_t at = s.find(t, static_cast<size_t>(start - 1));
  return at == std::string_view::npos ? 0 : static_cast<long>(at) + 1;
}

int code(std::string_view s) {
  if (s.empty()) raise_error(kIllegalFunctionCall);
  // Through unsigned char, so bytes from 128 up come out as 128 to 255, not negative.
  return static_cast<unsigned char>(s[0]);
}

Text chr(int n) {
  if (n < 0 || n > 255) raise_error(kIllegalFunctionCall);
  return Text(1, static_cast<char>(n));
}

Text repeat_char(long n, char c) {
  if (n < 0) raise_error(kIllegalFunctionCall);
  return Text(static_cast<size_t>(n), c);
}

Text repeat_text(long n, std::string_view s) {
  if (n < 0) raise_error(kIllegalFunctionCall);
  Text out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) out += s;
  return out;
}

Single number_of(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  size_t begin = i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  size_t digits_begin = i;
  // Counts digits on both sides of the point, so ".5" and "5." are numbers while "." and "-" read
  // as 0.
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return Single(0);
  (void)begin;
  // Correctly rounded straight to single: the value is stored. Too large
  // is infinite, too small 0.
  std::string number(s.substr(digits_begin, i - digits_begin));
  if (number.front() == '.') number.insert(number.begin(), '0');
  if (number.back() == '.') number.pop_back();
  const float value = strtof_l(number.c_str(), nullptr, CLocale());
  return Single(negative ? -value : value);
}

Text text_of(Extended x) {
  // Rounded to single first, so the tests and digits below are those of the value as stored.
  float v = static_cast<float>(x);
  if (v == 0) return " 0";
  Text sign = v < 0 ? "-" : " ";
  float a = std::fabs(v);
  char buffer[32];
  // Whole values below ten million have at most 7 digits and print in full. The rest go through
  // %.7G: 0.5 gives "0.5", then " .5", and 1e7 gives " 1E+07".
  if (a < 1e7f && a == std::floor(a)) {
    std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(a));
    return sign + buffer;
  }
  std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(a));
  Text digits = buffer;
  if (digits.rfind("0.", 0) == 0) digits.erase(0, 1);
  return sign + digits;
}

// The views point into s, so the caller's text must outlive them.
std::vector<std::string_view> words_of(std::string_view s) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while ((at = s.find_first_not_of(' ', at)) != std::string_view::npos) {
    // The last word has no blank after it; min turns npos into the end of s.
    const size_t end = std::min(s.find(' ', at), s.size());
    words.push_back(s.substr(at, end - at));
    at = end;
  }
  return words;
}

// Rounds half to even, as the classic CINT (by hand: the library's
// nearbyintl would be the only reason to load libm).
int integer_of(Extended x) {
  // Written as a negation so that NaN fails too. The limits are wider than 16 bits because the
  // exact test must follow the rounding: 32767.4 passes as 32767, 32767.5 becomes 32768 and
  // overflows.
  if (!(x > -40000 && x < 40000)) raise_error(kOverflow);
  long r = static_cast<long>(x);  // toward zero
  const Extended rest = x - r;
  // An exact half moves only an odd r: 2.5 stays 2, 3.5 becomes 4, and below, -3.5 becomes -4.
  if (rest > 0.5L || (rest == 0.5L && r % 2 != 0)) ++r;
  if (rest < -0.5L || (rest == -0.5L && r % 2 != 0)) --r;
  if (r < -32768 || r > 32767) raise_error(kOverflow);
  return static_cast<int>(r);
}

}  // namespace dorvane
