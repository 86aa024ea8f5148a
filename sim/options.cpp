/*
 * Turns the argument list into a filled Options, or into a message with an exit code. ParseOptions
 * walks the arguments, splits off a value written after '=', tries the name as a flag without a
 * value, and otherwise hands name and value to Parser::Apply. One Parser gathers the settings over
 * the whole walk, so a later option overwrites an earlier one and those not given keep their
 * defaults. The first bad argument ends the walk. Whether a transport was chosen is checked only
 * at the end, so options may come in any order.
 */
#include "sim/options.h"

#include "startup/program_info.h"

#include <charconv>
#include <functional>
#include <map>

namespace gamesim {
namespace {

// The whole string must be the number: from_chars stops at the first character it cannot use, so
// "12x" fails because end falls short, and an empty string, a leading space or a leading plus
// fails outright. out is written only on success.
bool ToLong(const std::string& s, long lo, long hi, long& out) {
  long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

struct Parser {
  Options o;
  // Why Apply failed, without the program name and the pointer to --help, which ParseOptions puts
  // around it.
  std::string error;

  // Reads "word" or "word:K" with K a positive count.
  bool WordAndCount(const std::string& v, std::string& word, int& count) {
    // "menu:3" gives the word "menu" and the count 3, plain "menu" the count 1. The split is at
    // the first colon, so "menu:" and "menu:2:3" both fail in ToLong. word and count are set
    // before any return, so callers may pass them uninitialised; checking the word is left to
    // them.
    auto colon = v.find(':');
    word = v.substr(0, colon);
    count = 1;
    if (colon == std::string::npos) return true;
    long k;
    // The upper limit keeps the cast to int below lossless.
    if (!ToLong(v.substr(colon + 1), 1, 1000000, k)) return false;
    count = static_cast<int>(k);
    return true;
  }

  // Handles the options that take a value; on false, error holds the reason. The comma expressions
  // assign first and then yield the result, and the && in front of them leaves the option
  // untouched when number() fails.
  bool Apply(const std::string& name, const std::string& v) {
    long n = 0;
    // Leaves the parsed value in n, which the right-hand side of each && then reads. The upper
    // bounds passed below all fit an int, so storing n in an int field loses nothing.
    auto number = [&](long lo, long hi) {
      if (ToLong(v, lo, hi, n)) return true;
      error = name + " wants a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not \"" + v +
              "\"";
      return false;
    };
    // Selects the transport as well as the port, so of --pty, --listen and --stdio the last one
    // given wins.
    if (name == "--listen") return number(1, 65535) && (o.transport = Transport::Listen, o.listen_port = n, true);
    if (name == "--log") return o.log_path = v, true;
    if (name == "--timed-log") return o.timed_log_path = v, true;
    // The default 0, which writes replies whole, lies outside this range.
    if (name == "--chunk") return number(1, 1 << 20) && (o.chunk = n, true);
    if (name == "--chunk-delay-ms") return number(0, 60000) && (o.chunk_delay_ms = n, true);
    if (name == "--reply-delay-ms") return number(0, 60000) && (o.reply_delay_ms = n, true);
    if (name == "--freeze-after") {
      // Empty is the field's default, so an empty text could not be told from the option being
      // left out.
      if (v.empty()) return error = "--freeze-after wants a text", false;
      return o.freeze_after = v, true;
    }
    if (name == "--formfeed-before") {
      if (v.empty()) return error = "--formfeed-before wants a text", false;
      return o.formfeed_before = v, true;
    }
    if (name == "--seed") {
      uint64_t s = 0;
      // Parsed straight into 64 unsigned bits, since a signed long cannot hold the upper half of
      // that range. For an unsigned target from_chars takes no minus sign, so "-1" is an error and
      // does not wrap to a huge seed.
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
      if (ec != std::errc() || end != v.data() + v.size()) return error = "--seed wants a whole number", false;
      return o.seed = s, true;
    }
    if (name == "--ansi") {
      if (v != "on" && v != "off") return error = "--ansi wants on or off", false;
      return o.ansi = v == "on", true;
    }
    if (name == "--start-sector") return number(1, 1000) && (o.start_sector = n, true);
    if (name == "--credits") return number(0, 100000000) && (o.credits = n, true);
    if (name == "--holds") return number(1, 999) && (o.holds = n, true);
    if (name == "--turns") return number(0, 65000) && (o.turns = n, true);
    if (name == "--experience") return number(0, 100000000) && (o.experience = n, true);
    if (name == "--final-round") return number(1, 1000) && (o.final_round = n, true);
    if (name == "--refuse-round") return number(1, 1000) && (o.refuse_round = n, true);
    if (name == "--stops") return number(0, 1000) && (o.stops = n, true);
    // Here 0 is a setting of its own (never), distinct from the default -1 (by chance), which
    // cannot be given on the command line. --stops treats 0 and -1 as different in the same way.
    if (name == "--bust") return number(0, 1000000) && (o.bust = n, true);
    if (name == "--page-lines") return number(1, 10000) && (o.page_lines = n, true);
    if (name == "--interrupt") return number(0, 100) && (o.interrupt_percent = n, true);
    if (name == "--computer-first") {
      static const std::map<std::string, ComputerDetour> kinds = {
          {"menu", ComputerDetour::Menu}, {"list", ComputerDetour::List}, {"question", ComputerDetour::Question}};
      std::string word;
      int count;
      // The kinds.count test has to pass before kinds.at below, which throws for an unknown word.
      if (!WordAndCount(v, word, count) || !kinds.count(word))
        return error = "--computer-first wants menu, list or question, optionally :COUNT", false;
      o.computer_detour = kinds.at(word);
      o.computer_detour_times = count;
      return true;
    }
    if (name == "--ferrengi") {
      std::string word;
      int count;
      if (!WordAndCount(v, word, count) || (word != "before" && word != "after"))
        return error = "--ferrengi wants before or after, optionally :MOVE", false;
      // "after:3" sets ferrengi_after and move 3; a bare "before" gives move 1, replacing the
      // default 0 that stands for no meeting.
      o.ferrengi_after = word == "after";
      o.ferrengi_move = count;
      return true;
    }
    // A flag written with a value, such as "--pty=x", ends here too, because ParseOptions skips
    // Flag once it has seen an '='.
    error = "unknown option " + name;
    return false;
  }

  // False is not an error and leaves error unset: it tells ParseOptions that the name is no flag,
  // so a value must be found for Apply.
  bool Flag(const std::string& name) {
    if (name == "--pty") return o.transport = Transport::Pty, true;
    if (name == "--stdio") return o.transport = Transport::Stdio, true;
    if (name == "--tame") return o.tame = true, true;
    if (name == "--no-port") return o.no_port = true, true;
    if (name == "--nothing-to-trade") return o.nothing_to_trade = true, true;
    if (name == "--no-rob") return o.no_rob = true, true;
    if (name == "--steal-refused") return o.steal_refused = true, true;
    return false;
  }
};

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
  Parser p;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    // Ends the walk at once, so later arguments go unchecked, while a bad one earlier has already
    // returned its error. In "--log --help" the second word is taken as the file name and is not
    // seen here.
    if (name == "--help" || name == "-h") return {std::nullopt, HelpText(), 0};
    if (name == "--version") return {std::nullopt, dorvane::VersionLine("gamesim") + "\n", 0};
    std::string value;
    bool has_value = false;
    // Splits at the first '=' only, so "--freeze-after=a=b" gives the value "a=b". The value is
    // cut out before name is shortened, because eq is a position in the full name.
    if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    // Flags are tried before a value is fetched; otherwise "--pty" would swallow the argument
    // after it.
    if (!has_value && p.Flag(name)) continue;
    if (!has_value) {
      if (i + 1 >= args.size()) return {std::nullopt, "gamesim: " + name + " needs a value (see --help)", 2};
      // ++i steps over the value so that the loop does not read it as an option; it is taken even
      // when it starts with dashes.
      value = args[++i];
    }
    if (!p.Apply(name, value)) return {std::nullopt, "gamesim: " + p.error + " (see --help)", 2};
  }
  if (p.o.transport == Transport::None)
    return {std::nullopt, "gamesim: choose a transport: --pty, --listen PORT or --stdio (see --help)", 2};
  return {p.o, "", 0};
}

std::string HelpText() {
  // The HELP delimiter is needed because the text holds a closing parenthesis followed by a quote,
  // as in "(?=List)", which would end a plain raw string. The defaults in the text are typed by
  // hand, so change them together with the initialisers in Options.
  return R"HELP(gamesim: a small space-trading door game, the stand-in that dorvane is tested
against.

Usage: gamesim (--pty | --listen PORT | --stdio) [options]

Transport:
  --pty                 open a pseudo-terminal pair, print the slave's path on
                        one line of stdout, then serve the game on the master;
                        the line stays up (as a modem keeps a call) until
                        SIGINT or SIGTERM, or the player quits
  --listen PORT         serve one TCP client on 127.0.0.1:PORT; ends when it
                        disconnects or the player quits
  --stdio               play on standard input and output; ends at end of input
  --log FILE            write every byte received, in order, to FILE
  --timed-log FILE      write every byte received to FILE as a line "MS BYTE":
                        the milliseconds since gamesim started and the byte's
                        value
  --chunk N             write the output in pieces of at most N bytes
  --chunk-delay-ms M    pause M milliseconds between two pieces
  --reply-delay-ms M    wait M milliseconds before each reply, as a game on a
                        slow board does (the demo's pace that a person can
                        follow)
  --formfeed-before T   send a form feed (byte 12) before every occurrence of
                        the text T in a reply (e.g. --formfeed-before
                        "<Re-Display>")
  --freeze-after T      after the first reply that holds the text T, answer
                        nothing more (the line stays up): a board stopped at a
                        known moment, e.g. a haggle

Universe and ship:
  --seed N              universe and events (default 1); the same seed, the
                        same game
  --ansi on|off         the game's ANSI setting at the start (default on)
  --start-sector N      where the ship starts (default 1)
  --credits N           starting credits (default 20000); few credits bring
                        "You only have"
  --holds N             cargo holds (default 40)
  --turns N             turns (default 250)
  --experience N        experience points (default 250); below 100 the steal
                        run stops
  --tame                no Ferrengi ships and no busts by chance; only the
                        steered ones

Steering (every branch on demand):
  --no-port             the start sector has no port: "P" gives the command
                        prompt
  --nothing-to-trade    the start sector's port neither buys nor sells anything
  --final-round K       the port names its final offer after K rejected offers
                        (default 3)
  --refuse-round K      the K-th counter-offer of every haggle gets "We're not
                        interested." (offers far beyond the port's limit are
                        refused anyway)
  --computer-first menu|list|question[:COUNT]
                        the first COUNT times "C" is pressed (default 1), the
                        game shows a prompt holding "?=Menu" (left with Q),
                        "(?=List)" (L opens the computer) or a question ending
                        in "[N]" (answered with Y or N)
  --ferrengi before|after[:MOVE]
                        the MOVE-th move (default 1) meets a Ferrengi ship,
                        before the autopilot's "[Y]" question or after it (on a
                        trip of one warp: on arrival)
  --stops N             every autopilot trip asks "Stop in this sector" ("[N]")
                        in its first N intermediate sectors (default: in
                        sectors with a planet)
  --no-rob              port menus offer no "<R>": the choice prompt "[T]"
                        comes first
  --steal-refused       "S" at the thieves' prompt gives the command prompt
  --bust K              the K-th steal attempt is busted; 0: never (default: by
                        chance)
  --page-lines N        lines per page of the "G" listing before "[PAUSE]"
                        (default 20)

Interruptions:
  --interrupt PERCENT   that share of the replies (0 to 100, default 0) carries
                        an unsolicited line: a message from another player, a
                        radio call or a time warning, at a line end or in the
                        middle of the closing prompt (which the game then
                        writes again whole); where and what comes from --seed

Game commands: at the command prompt "?" lists them; in the computer "?" as
well.

  -h, --help            show this help and exit
  --version             show the version and exit
See gamesim(6).
)HELP";
}

}  // namespace gamesim
