/*
 * Answers questions about the terminal that TERM names as plain strings, numbers and flags. Load
 * comes first: until it has succeeded the lookups answer as for a terminal without the capability.
 * The outcome of the first Load stays in the three variables below, and later calls repeat it,
 * whatever fd they pass.
 */
#include "platform/host/terminfo.h"

#include <cstdlib>

// Last: its macros would rename ordinary words in the headers above.
#include <term.h>

namespace dorvane::terminfo {

namespace {
bool loaded = false;
bool tried = false;
std::string failure;

// tigetstr returns null for a capability the terminal lacks and (char*)-1 for a name that is no
// string capability.
bool Present(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

// Padding ("$<5>", "$<100/>") is a delay for putp to make, not text to send;
// terminals that need real delays are long gone.
std::string WithoutPadding(const char* s) {
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* q = p + 2;
      while (*q && ((*q >= '0' && *q <= '9') || *q == '.' || *q == '*' || *q == '/')) ++q;
      // Only a closed "$<...>" is dropped: "ab$<5>c" becomes "abc", while "$<x>" stays as text.
      if (*q == '>') {
        p = q;
        continue;
      }
    }
    out += *p;
  }
  return out;
}
}  // namespace

bool Load(int fd, std::string* reason) {
  if (!tried) {
    tried = true;
    const char* term = std::getenv("TERM");
    // Given a place for its error code, setupterm returns on failure; with null it would print a
    // message and exit.
    int err = 0;
    if (term == nullptr || *term == '\0') {
      failure = "TERM is not set";
    } else if (setupterm(term, fd, &err) != 0) {
      failure = err == 0 ? std::string("TERM=") + term + " is not in the terminfo database"
                         : std::string("no terminfo database for TERM=") + term;
    } else {
      loaded = true;
    }
  }
  if (!loaded && reason) *reason = failure;
  return loaded;
}

std::string String(const char* name) {
  if (!loaded) return "";
  const char* s = tigetstr(const_cast<char*>(name));
  return Present(s) ? WithoutPadding(s) : std::string();
}

std::string Parameterized(const char* name, int p1, int p2) {
  if (!loaded) return "";
  const char* s = tigetstr(const_cast<char*>(name));
  if (!Present(s)) return "";
  const char* out = tiparm(s, p1, p2);
  return out ? WithoutPadding(out) : std::string();
}

int Number(const char* name) {
  const int n = loaded ? tigetnum(const_cast<char*>(name)) : -1;
  return n < 0 ? -1 : n;
}
bool Flag(const char* name) { return loaded && tigetflag(const_cast<char*>(name)) > 0; }

}  // namespace dorvane::terminfo
