#pragma once
// Text services over byte strings in code page 437. Positions count from 1.
// None changes its argument. Bad arguments raise run-time error 5.
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/number.h"

namespace dorvane {

using Text = std::string;

Text left(std::string_view s, long n);
Text right(std::string_view s, long n);
Text mid(std::string_view s, long start);
Text mid(std::string_view s, long start, long n);
Text ltrim(std::string_view s);  // blanks (byte 32) only
Text rtrim(std::string_view s);
Text upper(std::string_view s);  // a-z only
// Position of the first t in s at or after start, 0 when there is none.
long find(long start, std::string_view s, std::string_view t);
inline long length(std::string_view s) { return static_cast<long>(s.size()); }
int code(std::string_view s);  // byte value of the first character
Text chr(int n);               // the one-character text of byte n
Text repeat_char(long n, char c);
Text repeat_text(long n, std::string_view s);
// The words of s as blanks (byte 32) part them, in order; none when s is blank.
std::vector<std::string_view> words_of(std::string_view s);

// Leading blanks, tabs and line feeds skipped, then the longest plain decimal
// number: optional sign, digits, optional point and fraction. Nothing else
// (no exponent, no &H): "1,234" and "1E3" both read 1. 0 when there is none.
Single number_of(std::string_view s);

// The decimal form of a single value: a blank before it when it is not
// negative, "-" when it is; at most 7 significant digits; no trailing ".0";
// a fraction below 1 without its leading zero (" .5"); large values as " 1E+07".
Text text_of(Extended x);

// The nearest integer; run-time error 6 (overflow) outside the 16-bit range.
int integer_of(Extended x);

}  // namespace dorvane
