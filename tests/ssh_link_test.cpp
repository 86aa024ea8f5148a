#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/base/run_time_error.h"
#include "platform/links/serial_link.h"
#include "platform/links/ssh_address.h"
#include "platform/links/ssh_diagnosis.h"
#include "platform/links/ssh_link.h"
#include "tests/support/temp_dir.h"

namespace dorvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SshAddress, PortTextsAndTheClientCommandTheyGive) {
  struct Case {
    // An empty argv marks a text the parser must refuse, so one table serves both outcomes.
    const char* text;
    std::vector<std::string> argv;  // empty: no SSH address
  };
  // The start that all commands share: -tt forces a terminal on the far side even if the client's
  // input is none, and "-e none" turns off the escape character, so that a "~" in the data stays
  // data.
  const std::vector<std::string> kFixed = {"ssh", "-tt", "-e", "none"};
  // Appends to a copy of the shared start. The "--" in the rows ends the options, so whatever
  // follows can only be taken as the host.
  auto with = [&](std::vector<std::string> rest) {
    std::vector<std::string> argv = kFixed;
    argv.insert(argv.end(), rest.begin(), rest.end());
    return argv;
  };
  const Case cases[] = {
      // Left out, the user and the port are the client's own choice (its configuration, else the
      // local name and 22), as `ssh ssh://HOST` leaves them.
      {"ssh://bbs.example.org", with({"--", "bbs.example.org"})},
      {"SSH://bbs.example.org/", with({"--", "bbs.example.org"})},
      {"ssh://bob@bbs.example.org:2222", with({"-l", "bob", "-p", "2222", "--", "bbs.example.org"})},
      {"ssh://b.o_b-1@10.0.0.5:0022", with({"-l", "b.o_b-1", "-p", "22", "--", "10.0.0.5"})},
      {"ssh://[::1]:2222", with({"-p", "2222", "--", "::1"})},
      // Nothing that could reach the client as an option, nor anything that is no address.
      {"ssh://-oProxyCommand=x", {}},
      {"ssh://-x@host", {}},
      {"ssh://@host", {}},
      {"ssh://a b@host", {}},
      {"ssh://bob@host:0", {}},
      {"ssh://bob@host:65536", {}},
      {"ssh://", {}},
      {"ssh://host:22:33", {}},
      {"bbs.example.org:22", {}},
      {"telnet://bbs.example.org", {}},
  };
  for (const Case& c : cases) {
    std::optional<SshAddress> a = ParseSshAddress(c.text);
    ASSERT_EQ(a.has_value(), !c.argv.empty()) << c.text;
    if (a) {
      // Compares the whole list, order included. The port goes through a number on its way, which
      // is why "0022" comes out as "22".
      EXPECT_EQ(SshCommand(*a, "ssh"), c.argv) << c.text;
    }
  }
  // The client gets the IPv6 host without brackets, but the text form must put them back, or the
  // port could not be told from the address.
  EXPECT_EQ(SshAddressText(*ParseSshAddress("ssh://bob@[::1]:2222")), "ssh://bob@[::1]:2222");
}

TEST(SshAddress, ABadSpeedFailsBeforeAnyClientStarts) {
  try {
    OpenByteLink("COMssh://127.0.0.1:22:115200,N,8,1,DT");
    FAIL() << "opened";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), kBadFileName);
  }
  // Cleared so that the ECHILD below can only come from this waitpid(). That result means no child
  // at all; a client still running would give 0, and an ended one its process id.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// The client's words as OpenSSH 9 writes them on its stderr.
TEST(SshDiagnosis, TheClientsMessagesNameTheCause) {
  struct Case {
    const char* messages;
    int number;
    const char* cause;
    // Null leaves the client's words unchecked, while "" demands that there are none.
    const char* said;
  };
  // Order matters in the diagnosis: the changed host key's messages also end in "Host key
  // verification failed.", yet must yield the more exact cause. The words quoted are the last line
  // with text in it, so the blank line after the kex message is passed over.
  const Case cases[] = {
      {"ssh: Could not resolve hostname nowhere.invalid: Name or service not known\r\n", 151, "host name not found",
       "ssh: Could not resolve hostname nowhere.invalid: Name or service not known"},
      {"ssh: connect to host 127.0.0.1 port 1: Connection refused\r\n", 152, "connection refused",
       "ssh: connect to host 127.0.0.1 port 1: Connection refused"},
      {"ssh: connect to host 10.1.1.1 port 22: Connection timed out\r\n", 153, "connection timed out", nullptr},
      {"ssh: connect to host 10.1.1.1 port 22: No route to host\r\n", 154, "no route to the board", nullptr},
      {"@@@@@@@\r\n@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\r\n@@@@@@@\r\n"
       "Host key for [127.0.0.1]:2222 has changed and you have requested strict checking.\r\n"
       "Host key verification failed.\r\n",
       155, "the board's host key has changed", "Host key verification failed."},
      {"Host key verification failed.\r\n", 155, "the board's host key was not accepted", nullptr},
      {"bob@127.0.0.1: Permission denied (publickey).\r\n", 156, "authentication failed",
       "bob@127.0.0.1: Permission denied (publickey)."},
      {"Received disconnect from 127.0.0.1 port 2222:2: Too many authentication failures\r\n", 156,
       "authentication failed", nullptr},
      {"kex_exchange_identification: Connection closed by remote host\r\n\r\n", 157,
       "the SSH client ended before the session began",
       "kex_exchange_identification: Connection closed by remote host"},
      {"", 157, "the SSH client ended before the session began", ""},
      // A name the board chose never brings control bytes to the user's terminal.
      {"ssh: Could not resolve hostname \x1b]0;x\x07zz: Name or service not known", 151, "host name not found",
       "ssh: Could not resolve hostname ]0;xzz: Name or service not known"},
  };
  for (const Case& c : cases) {
    // None of these may pass for a session that closed normally, or the failure would be lost as a
    // plain hang-up.
    EXPECT_FALSE(SshSessionClosed(c.messages)) << c.messages;
    SshFailure f = DiagnoseSshFailure(c.messages);
    EXPECT_EQ(f.number, c.number) << c.messages;
    EXPECT_EQ(f.cause, c.cause) << c.messages;
    if (c.said) {
      EXPECT_EQ(f.said, c.said) << c.messages;
    }
  }
}

TEST(SshDiagnosis, ASessionThatClosedIsNoFailure) {
  // The second text has a warning ahead of it: the closing line counts even when it is not the
  // first.
  for (const char* messages : {"Connection to 127.0.0.1 closed.\r\n",
                               "Warning: x\r\nConnection to bbs.example.org closed by remote host.\r\n"})
    EXPECT_TRUE(SshSessionClosed(messages)) << messages;
  // "Connection to" alone is not enough: the first text reports a timeout, and in the second
  // "closed" stands on another line.
  for (const char* messages : {"Connection to 10.1.1.1 port 22 timed out\r\n", "Connection to\r\n closed"})
    EXPECT_FALSE(SshSessionClosed(messages)) << messages;
}

// A stand-in for the SSH client: a shell script that behaves as the client
// does on its terminal (raw mode once the session is up) and its stderr.
class FakeClient {
 public:
  explicit FakeClient(const std::string& body) : path_(dir_.file("ssh")) {
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before anything tries to run it. The mode set next makes it executable.
    std::ofstream(path_) << "#!/bin/sh\n" << body << "\n";
    chmod(path_.c_str(), 0700);
  }
  // The address is the same for each script, and the link tests rely on it: it shows in the
  // argument list and at the front of the causes.
  std::unique_ptr<ByteLink> open(std::chrono::milliseconds send_limit = 10s) const {
    SshLinkSettings settings;
    settings.client = path_;
    settings.send_limit = send_limit;
    return OpenSshLink(*ParseSshAddress("ssh://bob@board.example:2222"), settings);
  }

 private:
  // Must stay declared before path_, which the constructor builds from it; members are initialised
  // in the order of their declaration.
  const testing::TempDir dir_;
  const std::string path_;
};

// Everything the link delivers until `until` is in it, it hangs up, or 3 s pass.
std::string Receive(ByteLink& link, std::string_view until = {}) {
  // Reaching the deadline is no failure here: the caller gets what came so far and has to check
  // it. An empty `until` never ends the loop, so such a call waits for the hang-up.
  std::string got;
  auto deadline = Clock::now() + 3s;
  while (Clock::now() < deadline) {
    if (size_t n = link.waiting()) got += link.read(n);
    // Tested after the read, so bytes that came together with the hang-up are still collected.
    if ((!until.empty() && got.find(until) != std::string::npos) || link.hung_up()) break;
    pollfd p{link.fd(), POLLIN, 0};
    // With the descriptor at -1 poll() watches nothing and merely sleeps 100 ms. The short wait
    // also lets the loop notice a change that does not wake the descriptor.
    poll(&p, link.fd() >= 0 ? 1 : 0, 100);
  }
  return got;
}

bool NoChildLeft() {
  errno = 0;
  // An ended child that the link failed to collect makes waitpid() return its id, and a running
  // one makes it return 0; both count as a child left.
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(SshLink, TheClientSeesAnAnsiTerminalOf80x25AndEveryBytePassesBothWays) {
  // stty prints rows before columns, so 80x25 reads "25 80". The last line switches the terminal
  // to raw, which stands for the session being up, and then cat returns each byte; -echo keeps the
  // terminal from returning it a second time.
  FakeClient client(
      "echo \"term=$TERM size=$(stty size) args=$*\"\n"
      "echo 'Warning: Permanently added the key' >&2\n"
      "stty raw -echo -iexten; echo ready; exec cat");
  auto link = client.open();
  // The bare LF matters: until raw mode the terminal turns LF into CR LF, as the expected line
  // below shows, so "ready\n" proves that the switch has happened.
  std::string before = Receive(*link, "ready\n");
  EXPECT_NE(before.find("term=ansi size=25 80 args=-tt -e none -l bob -p 2222 -- board.example\r\n"), std::string::npos)
      << before;
  // Until the session is up, the client's messages are shown as it would show them.
  EXPECT_NE(before.find("Warning: Permanently added the key"), std::string::npos) << before;

  std::string all;
  // All 256 values, among them 0, Ctrl-C, the flow control bytes and 255, which a terminal not in
  // raw mode would act on or change.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  link->write(all);
  std::string back = Receive(*link, all);
  EXPECT_EQ(back, all);
}

TEST(SshLink, ABoardThatEndsTheSessionIsAHangUpWithTheClientReaped) {
  struct Case {
    const char* name;
    const char* body;
    bool session_seen = true;  // its raw mode was seen: the client's last words are not the game's
  };
  // The sleep after the raw mode gives the link time to see it. Status 255 is what ssh returns for
  // its own errors; with a session behind it, it is still a hang-up and must raise nothing.
  const Case cases[] = {
      {"after the session began",
       "stty raw -echo -iexten; printf bye; sleep 0.2; echo 'Connection to x closed.' >&2; exit 0"},
      {"too fast to see its raw mode", "printf bye; exit 0", false},
      {"too fast to see, the client ending on its own error",
       "printf bye; echo 'Connection to x closed.' >&2; exit 255", false},
      {"with its command's status", "stty raw -echo -iexten; printf bye; sleep 0.2; exit 3"},
      {"its client ending on its own error once the session is up",
       "stty raw -echo -iexten; printf bye; sleep 0.2; exit 255"},
  };
  for (const Case& c : cases) {
    FakeClient client(c.body);
    auto link = client.open();
    std::string got = Receive(*link);
    EXPECT_TRUE(link->hung_up()) << c.name;
    EXPECT_TRUE(got.starts_with("bye")) << c.name << ": " << got;
    if (c.session_seen) {
      // Left out for the rows that end too fast: there the link could not tell that a session was
      // up, so the client's messages may appear among the text.
      EXPECT_EQ(got.find("Connection to"), std::string::npos) << c.name << ": " << got;
    }
    EXPECT_EQ(link->fd(), -1) << c.name << ": nothing left to wake the terminal";
    EXPECT_TRUE(NoChildLeft()) << c.name;
    link->write("ignored");  // the user may still type: nothing is sent, nothing fails
  }
}

// The client writes a message on stderr and text on its terminal, and both
// wait at one look (it stops itself until the test has seen it stopped):
// the order it wrote them in is kept.
TEST(SshLink, TheClientsMessagesAndItsTerminalKeepTheirOrder) {
  const testing::TempDir dir;
  const std::string pid_file = dir.file("pid");
  struct Case {
    const char* what;
    std::string body, first, second;
  };
  // The script notes its process id and then stops itself. Both outputs are written by then, and
  // the `read` behind it keeps the script alive once it goes on.
  const std::string stop = "echo $$ > " + pid_file + "; kill -STOP $$; ";
  const Case cases[] = {
      {"a password asked again",
       "stty -echo; echo 'Permission denied, please try again.' >&2; printf 'password: '; " + stop + "read pw",
       "Permission denied", "password: "},
      {"the board's last words, then the client's",
       "printf 'bye'; echo 'Connection to x closed.' >&2; " + stop + "read pw", "bye", "Connection to x closed."},
  };
  for (const Case& c : cases) {
    // Otherwise the second case could read the process id of the first one's script.
    std::remove(pid_file.c_str());
    FakeClient client(c.body);
    auto link = client.open();
    pid_t pid = 0;
    char state = 0;
    for (auto deadline = Clock::now() + 10s; state != 'T' && Clock::now() < deadline; usleep(10000)) {
      std::ifstream(pid_file) >> pid;
      // The third field of this Linux file is the state, 'T' for stopped. Splitting at blanks
      // works because the second field, the program's name, holds none here.
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string skip;
      if (pid > 0) stat >> skip >> skip >> state;
    }
    // The link is not read before this point, so both channels have something waiting at its first
    // look, and the order cannot come from the timing.
    ASSERT_EQ(state, 'T') << c.what;
    std::string got = Receive(*link, c.second);
    size_t first = got.find(c.first), second = got.find(c.second);
    EXPECT_NE(first, std::string::npos) << c.what << ": " << got;
    EXPECT_NE(second, std::string::npos) << c.what << ": " << got;
    EXPECT_LT(first, second) << c.what << ": " << got;
    // Wakes the script so that it runs on into its read.
    kill(pid, SIGCONT);
  }
}

TEST(SshLink, AClientThatFailsBeforeTheSessionRaisesItsCauseWithAPlainLine) {
  struct Case {
    const char* body;
    int number;
    const char* cause;
  };
  // The cause is put together from the address, the diagnosis and the client's last words. The
  // script that kills itself says nothing, so its cause ends after the second part.
  const Case cases[] = {
      {"echo 'bob@board.example: Permission denied (publickey).' >&2; exit 255", 156,
       "ssh://bob@board.example:2222: authentication failed: bob@board.example: Permission denied (publickey)."},
      {"printf 'Are you sure (yes/no)? '; read answer; echo 'Host key verification failed.' >&2; exit 255", 155,
       "ssh://bob@board.example:2222: the board's host key was not accepted: Host key verification failed."},
      {"kill -9 $$", 157, "ssh://bob@board.example:2222: the SSH client ended before the session began"},
  };
  for (const Case& c : cases) {
    FakeClient client(c.body);
    auto link = client.open();
    // Answers the yes/no question of the second script, whose read ends at the CR; the others take
    // no notice.
    link->write("no\r");
    try {
      // The opening succeeds, as the client does start; its failure comes up while the link is
      // being read.
      Receive(*link);
      FAIL() << c.body;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), c.number) << c.body;
      EXPECT_EQ(e.cause(), c.cause) << c.body;
    }
    EXPECT_TRUE(NoChildLeft()) << c.body;
  }
}

TEST(SshLink, AClientThatCannotStartIs157) {
  SshLinkSettings settings;
  // One is a path and the other a bare name to be looked up, and both must end in the same error.
  for (const char* missing : {"/nonexistent/ssh", "no-such-ssh-client"}) {
    settings.client = missing;
    try {
      // Opening and reading share the try block, so the error may come out of either.
      auto link = OpenSshLink(*ParseSshAddress("ssh://board.example"), settings);
      Receive(*link);
      FAIL() << missing;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), kSshClientFailed) << missing;
      EXPECT_NE(e.cause().find("cannot start"), std::string::npos) << e.cause();
    }
  }
  EXPECT_TRUE(NoChildLeft());
}

TEST(SshLink, AClientThatTakesNothingIsADeviceTimeout) {
  FakeClient client("stty raw -echo -iexten; echo ready; exec sleep 30");
  auto link = client.open(300ms);
  Receive(*link, "ready");
  auto start = Clock::now();
  try {
    // 1,048,576 bytes are far more than a terminal holds unread, so the write has to wait for a
    // reader that never comes.
    link->write(std::string(1 << 20, 'x'));
    FAIL() << "a megabyte went into a terminal no one reads";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), kDeviceTimeout);
  }
  // Well below the script's 30 s of sleep, so it was the 300 ms limit that ended the write and not
  // the client's exit.
  EXPECT_LT(Clock::now() - start, 3s);
}

// A client that takes a little at a time is slow, not stuck.
TEST(SshLink, AClientThatKeepsTakingIsNoTimeoutHoweverLongTheWrite) {
  // Each turn takes 4 x 4096 = 16384 bytes and rests 0.1 s, so the 262144 bytes below need about
  // 16 turns, some 1.6 s. That is longer than the 600 ms limit, which must therefore run from the
  // last progress and not from the start. fullblock makes dd fill its blocks although a terminal
  // hands out less at a time.
  FakeClient client(
      "stty raw -echo -iexten; echo ready\n"
      "while :; do dd bs=4096 count=4 iflag=fullblock > /dev/null 2>&1; sleep 0.1; done");
  auto link = client.open(600ms);
  Receive(*link, "ready");
  auto start = Clock::now();
  link->write(std::string(256 * 1024, 'x'));
  EXPECT_GT(Clock::now() - start, 600ms) << "the write never had to wait: the case shows nothing";
}

// A client (or its ProxyCommand) that never stops warning before the session:
// what it said waits, bounded, until the terminal takes it, and then more comes.
TEST(SshLink, AClientThatKeepsWarningIsReadNoFasterThanItIsShown) {
  // 65536 + 4096 = 69632 bytes, the most that may ever wait: the 64 KiB the loop below fills up
  // to, and a margin of 4096 for one that overshoots.
  constexpr size_t kBound = 64 * 1024 + 4096;
  FakeClient client("exec yes 'Warning: the proxy says so' >&2");
  auto link = client.open();
  size_t waiting = 0;
  for (auto deadline = Clock::now() + 10s; waiting < 64 * 1024 && Clock::now() < deadline;) {
    // Nothing is read in this loop, so the text piles up until the link stops taking more.
    waiting = link->waiting();
    ASSERT_LE(waiting, kBound);
    pollfd p{link->fd(), POLLIN, 0};
    poll(&p, 1, 100);
  }
  ASSERT_GE(waiting, 64u * 1024) << "the client's messages never came";
  // The client is still writing, so further looks would push the amount past the bound if each of
  // them took in more.
  for (int look = 0; look < 20; ++look) EXPECT_LE(link->waiting(), kBound);
  std::string said = link->read(link->waiting());
  EXPECT_TRUE(said.starts_with("Warning: the proxy says so\n")) << said.substr(0, 80);
  EXPECT_FALSE(Receive(*link, "Warning").empty()) << "taking the text lets the client go on";
  link->close();
  // The script never ends by itself, so the close has to stop it and collect it.
  EXPECT_TRUE(NoChildLeft());
}

// Alt-X while the client waits for a password: the close ends it.
TEST(SshLink, TheCloseEndsAClientThatIsStillAsking) {
  // Left alone, the script would wait for a line and then sleep 30 s. The close taking under 2 s
  // therefore shows that the link ended it.
  FakeClient client("printf 'password: '; stty -echo; read secret; sleep 30");
  auto link = client.open();
  Receive(*link, "password: ");
  auto start = Clock::now();
  link->close();
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_TRUE(NoChildLeft());
}

}  // namespace
}  // namespace dorvane
