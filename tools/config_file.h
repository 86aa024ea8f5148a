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

#include "platform/base/text.h"
#include "startup/config_lines.h"

namespace dorvane {

struct ConfigFile {
  std::vector<Text> lines;  // line k is lines[k - 1], without its line end
  // ends[k - 1]: the bytes that ended line k in the file (CR LF, CR or LF;
  // empty for a last line without one). A line without an entry, or one
  // that stops being the last, gets line_end.
  std::vector<Text> ends;
  Text line_end = "\r\n";  // the file's own: the first line end in it
  Text after_end;          // a Ctrl-Z and whatever follows it: never read, kept

  int count() const { return static_cast<int>(lines.size()); }
  bool has(int k) const { return k >= 1 && k <= count(); }
  // What dorvane reads as ConfigText(k): the line cut before its first ";".
  Text value(int k) const;
  // Line k becomes value followed by its comment (the line from its first
  // ";" on, when it has one). A line the file lacks is added as value + ";"
  // + new_comment, after empty lines up to it.
  void set_value(int k, std::string_view value, std::string_view new_comment);
};

// Lines end as dorvane ends them: at CR LF, CR alone or LF alone; a Ctrl-Z
// ends the file.
ConfigFile ParseConfig(std::string_view bytes);
// Every line with its own line end, up to the limit; then whatever followed
// a Ctrl-Z. A file read and not changed gives back its own bytes.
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
