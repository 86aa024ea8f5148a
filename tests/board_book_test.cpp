/*
 * Checks the board book from its text to a call: parsing and its messages, formatting and saving,
 * importing a dialing list, then the session's arguments, the login script, the board's folder,
 * the password command and the count of calls. Saving, preparing a folder and counting a call
 * return a message that is empty on success, while parsing and importing collect a list of
 * problems and carry on. Tests that touch the disk use the Folder fixture; the larger tables run
 * as parameterized tests, one named case each.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "program/board_book.h"
#include "program/board_call.h"
#include "program/board_import.h"
#include "tests/support/temp_dir.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps carriage returns, which the configuration tests compare. A file that cannot be
// opened reads as an empty string, not as an error.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class Folder : public ::testing::Test {
 protected:
  // Has to stay above dir_: members are initialized in the order they are declared, and dir_ is
  // taken from tmp_.
  dorvane::testing::TempDir tmp_;
  const fs::path dir_ = tmp_.path();
};

// The text is uneven on purpose of the check: mixed line ends, an indented key with a capital, and
// spaces around some equals signs but not others. The sector comes back in capitals, the login
// lines stay in order with their escapes untouched, and a semicolon inside a value does not start
// a comment.
TEST(BoardBook, ReadsEveryKeyOfAHandWrittenEntry) {
  Book book = ParseBook(
      "# my boards\n"
      "[Alpha BBS]\r\n"
      "  Address = /dev/ttyUSB1\n"
      "speed=19200\n"
      "sector = alpha\n"
      "user = Zed Zee\n"
      "password = command pass show bbs/alpha\n"
      "login = 30 | name? | %u\\r\n"
      "login = 20 | Password: | %p\\r | Login incorrect\n"
      "logs = ON\n"
      "comment = the old one; with a semicolon\n"
      "modem-init = ATZ\n"
      "dial = ATDT5551234\n"
      "redial = 5\n"
      "redial-delay = 30\n"
      "last-call = 2026-12-01 20:15\n"
      "calls = 7\n");
  // Compared with an empty list instead of testing for emptiness, so that a failure prints the
  // problems themselves.
  ASSERT_EQ(book.problems, std::vector<std::string>{});
  ASSERT_EQ(book.entries.size(), 1u);
  const BoardEntry& e = book.entries[0];
  EXPECT_EQ(e.name, "Alpha BBS");
  EXPECT_EQ(e.address, "/dev/ttyUSB1");
  EXPECT_EQ(e.speed, "19200");
  EXPECT_EQ(e.sector, "ALPHA");
  EXPECT_EQ(e.user, "Zed Zee");
  EXPECT_EQ(e.password, "command pass show bbs/alpha");
  EXPECT_EQ(e.login, (std::vector<std::string>{"30 | name? | %u\\r", "20 | Password: | %p\\r | Login incorrect"}));
  EXPECT_TRUE(e.logs);
  EXPECT_EQ(e.comment, "the old one; with a semicolon");
  EXPECT_EQ(e.modem_init, "ATZ");
  EXPECT_EQ(e.dial, "ATDT5551234");
  EXPECT_EQ(e.redial, "5");
  EXPECT_EQ(e.redial_delay, "30");
  EXPECT_EQ(e.last_call, "2026-12-01 20:15");
  EXPECT_EQ(e.calls, 7);
}

struct BadBook {
  const char* name;
  const char* text;
  const char* problem;  // the first problem told, in part
  size_t entries;       // boards kept
};
// GoogleTest finds this by argument-dependent lookup and uses it to print a case; it must stay in
// the namespace of BadBook to be found.
void PrintTo(const BadBook& c, std::ostream* os) { *os << c.name; }

class BadLines : public ::testing::TestWithParam<BadBook> {};

// Only the first problem is matched, and only in part, so a case may cause further messages
// without failing.
TEST_P(BadLines, AreToldByLineAndTheRestIsKept) {
  const BadBook& c = GetParam();
  Book book = ParseBook(c.text);
  ASSERT_FALSE(book.problems.empty());
  EXPECT_NE(book.problems.front().find(c.problem), std::string::npos) << book.problems.front();
  EXPECT_EQ(book.entries.size(), c.entries);
  // Boards meant to survive have address 1. The unclosed heading is followed by address 2, so this
  // would notice if that address ended up in a kept board.
  for (const BoardEntry& e : book.entries) EXPECT_EQ(e.address, "1");
}

INSTANTIATE_TEST_SUITE_P(
    BoardBook, BadLines,
    ::testing::Values(
        BadBook{"UnknownKey", "[A]\naddress = 1\ncolour = red\n[B]\naddress = 1\n", "line 3: unknown key \"colour\"",
                2},
        BadBook{"KeyBeforeAnyBoard", "address = 1\n[A]\naddress = 1\n", "line 1: a key before the first [NAME]", 1},
        BadBook{"NotKeyValue", "[A]\naddress = 1\njust words\n", "line 3: \"just words\" is not KEY = VALUE", 1},
        BadBook{"SameNameTwiceInOtherCase", "[A]\naddress = 1\n[a]\naddress = 1\n", "line 3: the name \"a\" is already",
                1},
        BadBook{"NoAddress", "[A]\nspeed = 2400\n[B]\naddress = 1\n",
                "line 1: \"A\" has no address; the board is left out", 1},
        BadBook{"SlashInName", "[a/b]\naddress = 1\n[B]\naddress = 1\n", "line 1: the name \"a/b\" holds \"/\"", 1},
        BadBook{"DotDotName", "[..]\naddress = 1\n[B]\naddress = 1\n", "begins with a dot", 1},
        BadBook{"LongSector", "[A]\naddress = 1\nsector = ALPHABET\n",
                "line 3: the sector file name \"ALPHABET\" is longer", 1},
        BadBook{"SectorNotLetters", "[A]\naddress = 1\nsector = A1\n", "is not letters", 1},
        BadBook{"SpeedNotANumber", "[A]\naddress = 1\nspeed = fast\n", "line 3: the speed \"fast\"", 1},
        BadBook{"PasswordInTheClear", "[A]\naddress = 1\npassword = hunter2\n", "line 3: the password is \"ask\"", 1},
        BadBook{"LoginWithoutSend", "[A]\naddress = 1\nlogin = 10 | name?\n", "line 3: a login step is SECONDS", 1},
        BadBook{"LoginLimitNotSeconds", "[A]\naddress = 1\nlogin = soon | a | b\n", "the time limit \"soon\"", 1},
        BadBook{"LogsNeither", "[A]\naddress = 1\nlogs = maybe\n", "logs is on or off", 1},
        BadBook{"NegativeCalls", "[A]\naddress = 1\ncalls = -2\n", "calls \"-2\" is not a count", 1},
        BadBook{"HeadingUnclosed", "[A\naddress = 2\n[B]\naddress = 1\n", "line 1: a board's heading is [NAME]", 1}));

// What the session would refuse (dialing on a network address, a redial
// without a dial or out of range) the book says itself, naming the board, at
// F10 and at the call.
TEST(BoardBook, DialingKeysGoWithAModemOnASerialDevice) {
  struct Case {
    const char* address;
    const char *dial, *redial;
    const char* problem;  // "" or a part of it
  };
  // Both a device path and a bare port number count as serial. A host with a port counts as
  // network even without a scheme in front. Redialing needs a dial string, and 100 is the first
  // count above the range.
  const Case cases[] = {
      {"/dev/ttyUSB0", "5551234", "3", ""},
      {"2", "5551234", "", ""},
      {"telnet://bbs.example.org", "", "", ""},
      {"telnet://bbs.example.org", "5551234", "", "\"B\" is on the network: dialing is for a serial modem"},
      {"bbs.example.org:23", "5551234", "", "is on the network"},
      {"ssh://zed@bbs.example.org", "", "3", "is on the network"},
      {"/dev/ttyS0", "", "3", "\"B\": --modem-init, --redial and --redial-delay go with --dial"},
      {"/dev/ttyS0", "5551234", "100", "\"B\": --redial takes a whole number from 0 to 99, not \"100\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " " + c.dial + " " + c.redial);
    BoardEntry e;
    e.name = "B";
    e.address = c.address;
    e.dial = c.dial;
    e.redial = c.redial;
    const std::string problem = DialingProblem(e);
    // The empty case needs its own comparison: searching for an empty string succeeds in any text,
    // so a wrongly reported problem would pass.
    if (*c.problem == '\0')
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
  // Written by hand, the board is kept for mending and its line is told.
  Book book = ParseBook("[A]\naddress = 1\n[Net]\naddress = telnet://a\ndial = 555\n");
  ASSERT_EQ(book.entries.size(), 2u);
  ASSERT_EQ(book.problems.size(), 1u);
  EXPECT_EQ(book.problems[0], "line 3: \"Net\" is on the network: dialing is for a serial modem");
}

TEST(BoardBook, WhatIsWrittenReadsBackTheSame) {
  Book book = ParseBook(
      "[Alpha]\naddress = ssh://me@alpha\nsector = ALPHA\nuser = me\npassword = ask\n"
      "login = 30 | name? | %u\\r\nlogs = on\ncomment = c\nlast-call = 2026-12-01 20:15\ncalls = 2\n"
      "[Beta]\naddress = /dev/ttyUSB0\nspeed = 2400\nmodem-init = ATZ\ndial = ATDT1\nredial = 3\nredial-delay = 9\n");
  ASSERT_TRUE(book.problems.empty());
  // The hand-written text need not match what FormatBook gives, so the comparison is between the
  // first formatting and the formatting of what was read back from it.
  Book again = ParseBook(FormatBook(book));
  EXPECT_TRUE(again.problems.empty());
  EXPECT_EQ(FormatBook(again), FormatBook(book));
  ASSERT_EQ(again.entries.size(), 2u);
  // A key that FormatBook left out would be missing from both texts and they would still be equal,
  // so some fields are checked directly.
  EXPECT_EQ(again.entries[1].dial, "ATDT1");
  EXPECT_EQ(again.entries[0].login.size(), 1u);
}

TEST_F(Folder, SavingReplacesTheFileAndNeverWritesIntoTheOldOne) {
  const fs::path path = dir_ / "book.ini";
  Book book = ParseBook("[A]\naddress = 1\n");
  ASSERT_EQ(SaveBook(path.string(), book), "");
  // A second name for the old file: a save that truncated it in place would change it.
  fs::create_hard_link(path, dir_ / "old.ini");
  // Both names lead to the same file until the next save. Replacing book.ini gives that name a new
  // file and leaves old.ini with the old contents; writing in place would show through both.
  const std::string before = Slurp(dir_ / "old.ini");
  book.entries[0].calls = 5;
  ASSERT_EQ(SaveBook(path.string(), book), "");
  EXPECT_EQ(Slurp(dir_ / "old.ini"), before);
  EXPECT_EQ(LoadBook(path.string()).entries.at(0).calls, 5);
  // Two are expected, book.ini and the hard link old.ini.
  size_t files = 0;
  for ([[maybe_unused]] const auto& f : fs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 2u) << "a temporary file was left behind";
}

TEST(BoardBook, TheCallOfABoardNamedOtherwiseStillFindsIt) {
  Book book = ParseBook("[Alpha]\naddress = 1\n");
  ASSERT_NE(FindEntry(book, "ALPHA"), nullptr);
  // Letter case is ignored, but the whole name has to match: a prefix is not enough.
  EXPECT_EQ(FindEntry(book, "Alph"), nullptr);
}

struct ImportCase {
  const char* name;
  const char* section;
  const char* address;  // "" when the board is left out
  const char* book_name;
};
// Plays the same part for the import cases as the PrintTo for BadBook above.
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

class Importing : public ::testing::TestWithParam<ImportCase> {};

TEST_P(Importing, GivesTheAddressATypedCommandLineWouldUse) {
  const ImportCase& c = GetParam();
  // The book already holds Taken, so the case that imports taken collides with it in another
  // letter case, and a rejected import has to leave the count of entries at 1.
  Book book = ParseBook("[Taken]\naddress = 1\n");
  // The [Options] section comes before each case and must not become a board: the list of added
  // names holds the case's own board or nothing.
  ImportResult result = ImportDialingList(std::string("[Options]\nVersion=3\n") + c.section, book);
  if (*c.address == '\0') {
    EXPECT_TRUE(result.added.empty());
    EXPECT_FALSE(result.problems.empty());
    EXPECT_EQ(book.entries.size(), 1u);
    return;
  }
  ASSERT_EQ(result.added, std::vector<std::string>{c.book_name}) << ::testing::PrintToString(result.problems);
  const BoardEntry* e = FindEntry(book, c.book_name);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->address, c.address);
}

// A port is added only where the host does not bring its own: 2300 in the address wins over
// Port=23. An IPv6 address gets brackets so that its colons are not mixed up with the port's. COM2
// becomes the plain port number 2, and a slash or colon in a name becomes a dash, as in A-B- the
// best.
INSTANTIATE_TEST_SUITE_P(
    BoardBook, Importing,
    ::testing::Values(
        ImportCase{"TelnetWithPort", "[Alpha]\nAddress=alpha.example.org\nPort=2323\nConnectionType=Telnet\n",
                   "telnet://alpha.example.org:2323", "Alpha"},
        ImportCase{"TelnetIsTheDefault", "[Alpha]\nAddress=alpha.example.org\n", "telnet://alpha.example.org", "Alpha"},
        ImportCase{"SshWithUser", "[Beta]\nAddress=beta\nPort=2222\nConnectionType=SSH\nUserName=zed\n",
                   "ssh://zed@beta:2222", "Beta"},
        ImportCase{"SerialComPort", "[Gamma]\nAddress=COM2\nConnectionType=serial\n", "2", "Gamma"},
        ImportCase{"SerialDevice", "[Gamma]\nAddress=/dev/ttyUSB0\nConnectionType=Serial\n", "/dev/ttyUSB0", "Gamma"},
        ImportCase{"Ipv6InBrackets", "[Six]\nAddress=::1\nPort=23\n", "telnet://[::1]:23", "Six"},
        ImportCase{"HostWithItsOwnPort", "[Own]\nAddress=own.example:2300\nPort=23\n", "telnet://own.example:2300",
                   "Own"},
        ImportCase{"NameMadeAFolderName", "[A/B: the best]\nAddress=ab\n", "telnet://ab", "A-B- the best"},
        ImportCase{"UnknownType", "[Modem]\nAddress=x\nConnectionType=rlogin\n", "", ""},
        ImportCase{"NoAddress", "[Empty]\nPort=23\n", "", ""},
        ImportCase{"NameTaken", "[taken]\nAddress=x\n", "", ""}));

// The second section writes its keys in lower case, and they are still recognized. It has no port,
// so none is added to the address.
TEST(BoardBook, ImportKeepsUserAndComment) {
  Book book;
  ImportResult result =
      ImportDialingList("[A]\nAddress=a\nUserName=zed\nComment=weekends\n[B]\naddress=b\nconnectiontype=ssh\n", book);
  ASSERT_EQ(result.added, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(book.entries[0].user, "zed");
  EXPECT_EQ(book.entries[0].comment, "weekends");
  EXPECT_EQ(book.entries[1].address, "ssh://b");
}

TEST(BoardCall, TheSessionIsToldEveryOptionItTakes) {
  BoardEntry e;
  e.name = "Alpha";
  e.address = "/dev/ttyUSB0";
  e.speed = "2400";
  e.sector = "ALPHA";
  e.logs = true;
  e.login = {"30 | name? | %u\\r"};
  e.modem_init = "ATZ";
  e.dial = "ATDT5551234";
  e.redial = "5";
  e.redial_delay = "30";
  // Stands in for the question whether the session takes an option; answering yes throughout
  // brings out the full list.
  auto all = [](const char*) { return true; };
  // The order matters: options with their values, then the two dashes that end them, then address,
  // speed and configuration file by position. The second argument, true here, is what adds the
  // password descriptor.
  EXPECT_EQ(SessionArguments(e, true, all),
            (std::vector<std::string>{"--name", "Alpha",        "--sector",       "ALPHA",      "--modem-init",   "ATZ",
                                      "--dial", "ATDT5551234",  "--redial",       "5",          "--redial-delay", "30",
                                      "--log",  "DORVANE.LOG",  "--login-script", "LOGIN.SCR",  "--password-fd",  "3",
                                      "--",     "/dev/ttyUSB0", "2400",           "DORVANE.CFG"}));
  // A session without the dialing options is not handed words it would take for the port.
  auto own = [](const char* option) {
    if (std::string_view(option) == "--sector") return false;
    // The prefix test lets through --log and --login-script alike, since both begin with the same
    // five characters.
    return std::string_view(option).rfind("--log", 0) == 0 || std::string_view(option) == "--password-fd";
  };
  EXPECT_EQ(SessionArguments(e, false, own),
            (std::vector<std::string>{"--log", "DORVANE.LOG", "--login-script", "LOGIN.SCR", "--", "/dev/ttyUSB0",
                                      "2400", "DORVANE.CFG"}));
  // With nothing but an address no option is passed, and the empty speed becomes 57600.
  BoardEntry plain;
  plain.address = "telnet://a";
  EXPECT_EQ(SessionArguments(plain, false, all),
            (std::vector<std::string>{"--", "telnet://a", "57600", "DORVANE.CFG"}));
}

TEST(BoardCall, KnowsWhichOptionsThisSessionTakes) {
  for (const char* option : {"--log", "--login-script", "--password-fd", "--name", "--sector", "--modem-init",
                             "--dial", "--redial", "--redial-delay"})
    EXPECT_TRUE(SessionTakesOption(option)) << option;
  EXPECT_FALSE(SessionTakesOption("--no-such-option"));
  // So a call from the book hands the session the board's name and its dialing.
  BoardEntry e;
  e.name = "Alpha";
  e.address = "/dev/ttyUSB0";
  e.speed = "2400";
  e.dial = "5551234";
  e.redial = "2";
  // A delay of 0 is still a value, as the field is text and not empty, so it has to appear among
  // the arguments.
  e.redial_delay = "0";
  EXPECT_EQ(SessionArguments(e, false), (std::vector<std::string>{"--name", "Alpha", "--dial", "5551234", "--redial",
                                                                  "2", "--redial-delay", "0", "--", "/dev/ttyUSB0",
                                                                  "2400", "DORVANE.CFG"}));
}

TEST(BoardCall, TheLoginScriptGetsTheUserAndKeepsThePasswordOut) {
  BoardEntry e;
  // Holds each character with a meaning in the script. The user name 50%|a\b has to come out as
  // 50%%\|a\\b, so that the script reads it as plain text and not as a substitution, a field
  // separator or an escape.
  e.user = "50%|a\\b";
  // Only %u is filled in. %p is written as it stands, which keeps the password itself out of the
  // file, and the doubled percent sign is not doubled again.
  e.login = {"30 | name? | %u\\r", "20 | Password: | %p\\r | bad %%"};
  EXPECT_EQ(LoginScriptText(e), "30 | name? | 50%%\\|a\\\\b\\r\n20 | Password: | %p\\r | bad %%\n");
}

TEST_F(Folder, AFirstCallMakesTheFolderWithTheShippedConfiguration) {
  BoardEntry e;
  e.login = {"30 | name? | %u\\r"};
  e.user = "zed";
  // Neither boards nor Alpha exists yet, so the parent has to be made as well.
  const fs::path folder = dir_ / "boards" / "Alpha";
  ASSERT_EQ(PrepareBoardFolder(e, folder.string()), "");
  EXPECT_EQ(Slurp(folder / "DORVANE.CFG"), Slurp(fs::path(DORVANE_SOURCE_DIR) / "DORVANE.CFG"));
  // Two files that could not be read would both be empty and pass the comparison above; checking
  // the first characters rules that out.
  EXPECT_EQ(Slurp(folder / "DORVANE.CFG").substr(0, 3), "./;");
  EXPECT_EQ(Slurp(folder / "LOGIN.SCR"), "30 | name? | zed\\r\n");
  // The player's own settings stay; a board without a login has no script.
  std::ofstream(folder / "DORVANE.CFG") << "C:\\ZAX\\;mine\r\n";
  // With no login steps the script of the earlier call has to be deleted, not just left unwritten,
  // or the next call would still find it in the folder.
  e.login.clear();
  ASSERT_EQ(PrepareBoardFolder(e, folder.string()), "");
  EXPECT_EQ(Slurp(folder / "DORVANE.CFG"), "C:\\ZAX\\;mine\r\n");
  EXPECT_FALSE(fs::exists(folder / "LOGIN.SCR"));
}

TEST_F(Folder, ABoardFolderInTheWayIsSaid) {
  // The stream is a temporary, closed at the end of this statement, so the plain file is in place
  // before the folder is attempted beneath it.
  std::ofstream(dir_ / "boards") << "a file";
  std::string told = PrepareBoardFolder(BoardEntry{}, (dir_ / "boards" / "Alpha").string());
  EXPECT_NE(told.find("cannot make the folder"), std::string::npos) << told;
}

struct PasswordCase {
  const char* command;
  const char* password;  // "" when none comes
  const char* problem;
};

TEST(BoardCall, PasswordCommands) {
  // Only the first line of output counts, without its carriage return. printf repeats its format
  // for each further argument, so twowords shows that the command is split at spaces into separate
  // arguments. A failing program, an empty first line, an unknown program and a blank command each
  // have their own message.
  const PasswordCase cases[] = {
      {"printf secret", "secret", ""},
      {"printf first\\r\\nsecond", "first", ""},
      {"printf %s two words", "twowords", ""},
      {"false", "", "failed"},
      {"printf \\n", "", "wrote no password"},
      {"no-such-password-program", "", "is not on PATH"},
      {"   ", "", "empty"},
  };
  for (const PasswordCase& c : cases) {
    std::string problem;
    std::optional<std::string> got = PasswordFromCommand(c.command, &problem);
    if (*c.password) {
      // A missing password becomes a visible text here, so the check fails with a message instead
      // of reading an empty optional.
      EXPECT_EQ(got.value_or("<none>"), c.password) << c.command;
    } else {
      EXPECT_FALSE(got) << c.command;
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.command << ": " << problem;
    }
  }
}

TEST_F(Folder, ACallIsCountedInTheFileAsItIsNow) {
  const fs::path path = dir_ / "book.ini";
  ASSERT_EQ(SaveBook(path.string(), ParseBook("[Alpha]\naddress = 1\ncalls = 2\n")), "");
  // Edited by hand while the call ran: the edit stays.
  std::ofstream(path, std::ios::app) << "[Beta]\naddress = 2\n";
  // The name is given in lower case and still finds Alpha. The count goes from 2 to 3, and Beta
  // survives because the file is read again before it is written.
  ASSERT_EQ(CountCall(path.string(), "alpha"), "");
  Book book = LoadBook(path.string());
  ASSERT_EQ(book.entries.size(), 2u);
  EXPECT_EQ(book.entries[0].calls, 3);
  // "YYYY-MM-DD HH:MM"
  const std::string& when = book.entries[0].last_call;
  // Asserted before the loop, which relies on fixed positions: dashes at 4 and 7, a space at 10, a
  // colon at 13 and digits elsewhere.
  ASSERT_EQ(when.size(), 16u) << when;
  for (size_t k = 0; k < when.size(); ++k)
    EXPECT_TRUE(k == 4 || k == 7 ? when[k] == '-'
                : k == 10        ? when[k] == ' '
                : k == 13        ? when[k] == ':'
                                 : std::isdigit(static_cast<unsigned char>(when[k])))
        << when;
  // A board that has been removed from the book in the meantime gives a message and not a new
  // entry.
  EXPECT_NE(CountCall(path.string(), "Gone").find("no longer in the book"), std::string::npos);
}

}  // namespace
}  // namespace dorvane::testing
