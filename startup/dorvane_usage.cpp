// The text of dorvane --help: one line per item, so that each option, key or
// file has a line of its own.
#include "startup/command_options.h"

namespace dorvane {

// The text is written by hand and nothing ties it to kOptions, so an option that is renamed or
// changes its value has to be edited in both places. The same holds for the keys, files and speeds
// it names. Descriptions start in column 30, after 29 characters of item and blanks; an item too
// long for that, such as the HOST:PORT forms, puts its description on the next line, indented by
// 29 blanks.
const std::string& DorvaneUsage() {
  // The compiler joins the adjacent literals into one string without adding anything between them,
  // so each row carries its own "\n"; leaving one out would run two rows together. The string is
  // built on the first call and kept for later ones.
  static const std::string text =
      "Usage: dorvane [OPTION]... PORT SPEED [CONFIG]\n"
      "A terminal for one remote space-trading door game, reached by modem or over the network,\n"
      "that trades, haggles, steals and maps sectors on its function keys.\n"
      "\n"
      "PORT\n"
      "  1 to 4                     COM1 to COM4: /dev/ttyS0 to /dev/ttyS3\n"
      "  /dev/NAME                  a serial device, e.g. /dev/ttyUSB0, or a pseudo-terminal\n"
      "  HOST:PORT  [IPV6]:PORT  telnet://HOST[:PORT]\n"
      "                             a board on the network, by telnet (port 23 when left out)\n"
      "  ssh://[USER@]HOST[:PORT]   a board by SSH: the system's ssh client, with your\n"
      "                             keys, agent, known_hosts and ~/.ssh/config; its\n"
      "                             questions (host key, password) come on the screen;\n"
      "                             USER and PORT left out: your configuration's, else\n"
      "                             your login name and 22\n"
      "SPEED\n"
      "  75 110 150 300 600 1200 1800 2400 4800 9600 19200 38400 57600\n"
      "                             bits per second; 8 data bits, no parity, 1 stop bit\n"
      "CONFIG\n"
      "  the configuration file, DORVANE.CFG in the current directory when left out;\n"
      "  everything after the blank behind SPEED is its name, blanks included\n"
      "\n"
      "Options, before PORT:\n"
      "  --log FILE                 append a readable text log of what the board sent to FILE\n"
      "  --log-raw FILE             append the received bytes exactly as they came to FILE\n"
      "  -h, --help                 show this help and exit\n"
      "  --version                  show the version and exit\n"
      "\n"
      "Keys beyond the key command screen (Alt-Z):\n"
      "  Alt-S                      a shell: $SHELL, or /bin/sh when that cannot be started;\n"
      "                             leave it with exit\n"
      "  Alt-C                      clear and redraw the main screen\n"
      "  Alt-B                      scrollback: the screen's last 10 000 rows;\n"
      "                             PgUp PgDn Up Down Home End; Esc or Alt-B returns\n"
      "  Alt-T                      file transfer by hand: download or upload with\n"
      "                             ZMODEM, YMODEM or XMODEM (lrzsz); a board's ZMODEM\n"
      "                             start is taken up by itself; files land in DATA\n"
      "\n"
      "Files (DATA is configuration line 1, NAME the board's name of up to six letters):\n"
      "  CONFIG                     read at start; zaxset (F6) changes it\n"
      "  DATANAME.ZAX               the sector file: read by F5 and Alt-F, bust dates written by F3;\n"
      "                             found whatever the case of its letters\n"
      "  DATANAME.TMP               the capture of a sector download, written by F4\n"
      "\n"
      "Sibling tools, found beside dorvane, then on PATH, started without a shell:\n"
      "  zaxset (F6), zaxinfo (Alt-F), zaxcon (after F4); each starts dorvane again.\n"
      "\n"
      "Lines may end with CR LF, CR or LF in the configuration file.\n"
      "See dorvane(1), zaxset(1), zaxinfo(1), zaxcon(1) and gamesim(6).\n";
  // The reference stays valid after the return because the string is static; a plain local would
  // be gone by then. The text already ends in a newline, so printing it needs no extra one.
  return text;
}

}  // namespace dorvane
