// A call from the board book names the board's sector file: Enter alone at
// the board-name fields of F3, F4, F5 and Alt-F takes it.
#include <gtest/gtest.h>

#include "sectors/sector_file.h"
#include "tests/support/rig.h"

namespace dorvane::testing {
namespace {

TEST(BoardSectorDefault, EnterAloneTakesTheBoardsNameAndTypedLettersOrEscWin) {
  struct Case {
    std::vector<std::string> keys;
    const char* fallback;
    const char* name;
  };
  const Case cases[] = {
      {{"\r"}, "ALPHA", "ALPHA"},
      {{"b", "e", "\r"}, "ALPHA", "BE"},
      {{"\x1b"}, "ALPHA", ""},
      {{"\r"}, "", ""},  // a session not from the book: as always
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.s.EscPrefix = "\x1b[";
    rig.s.DefaultSectorFileName = c.fallback;
    for (const std::string& k : c.keys) rig.keys->push(k);
    Text name = "unset";
    ASSERT_EQ(rig.run([&] { name = BoardNamePrompt(rig.s, false); }).ending, Ending::Returned);
    EXPECT_EQ(name, c.name) << c.fallback << " " << c.keys.size();
  }
}

}  // namespace
}  // namespace dorvane::testing
