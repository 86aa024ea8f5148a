#pragma once
// The configuration file as lines identified by their number: read it as
// dorvane does, change a value, write it back. Everything the setup tool does
// not change is written back byte for byte; the file on disk is replaced in
// one step, never rewritten in place.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace dorvane {

// dorvane refuses a file that holds a 50th line.
constexpr int kConfigLineLimit = 49;

struct ConfigFile {
  std::vector<Text> lines;      // line k is lines[k - 1], without its line end
  Text after_end;               // a Ctrl-Z and whatever follows it: never read, kept
  bool unix_line_ends = false;  // read with LF alone as the line end (see ParseConfig)

  int count() const { return static_cast<int>(lines.size()); }
  bool has(int k) const { return k >= 1 && k <= count(); }
  // What dorvane reads as ConfigText(k): the line cut before its first ";".
  Text value(int k) const;
  // Line k becomes value followed by its comment (the line from its first
  // ";" on, when it has one). A line the file lacks is added as value + ";"
  // + new_comment, after empty lines up to it.
  void set_value(int k, std::string_view value, std::string_view new_comment);
};

// Lines end at CR LF or at CR alone; a Ctrl-Z ends the file. A file with no
// CR at all before its end but LF bytes in it was written with LF line ends
// (dorvane would read it as one line): its lines are split at the LFs, and
// writing it back gives them CR LF.
ConfigFile ParseConfig(std::string_view bytes);
// Every line with CR LF, up to the limit; then whatever followed a Ctrl-Z.
Text ConfigBytes(const ConfigFile& file);

struct ConfigFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The file's bytes; nullopt when there is no such file. Anything else that
// keeps it from being read: ConfigFileError saying why.
std::optional<Text> ReadFileBytes(const std::string& path);

// Replaces path by a file holding bytes: a temporary file in the same
// directory, written and synced, then renamed over it (through a symbolic
// link, its target). On any failure the temporary file is removed, the old
// file is as it was, and ConfigFileError says why.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace dorvane
