#pragma once
// The user's terminal description (terminfo, through ncursesw), behind
// plain functions: <term.h> defines macros such as `lines` and `bell` that
// must not leak into the rest of the program.
#include <string>

namespace dorvane::terminfo {

// Loads the entry for $TERM for terminal fd, once per process. False with a
// reason when TERM is unset or unknown.
bool Load(int fd, std::string* reason);
// A string capability ("cup", "kf1", ...); "" when the terminal has none.
std::string String(const char* name);
// A string capability with up to two parameters filled in.
std::string Parameterized(const char* name, int p1, int p2 = 0);
int Number(const char* name);  // -1 when absent
bool Flag(const char* name);

}  // namespace dorvane::terminfo
