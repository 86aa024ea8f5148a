#pragma once
// File channels: text input, text output and fixed-record files, and
// find-file. Every failure is a numbered run-time error (run_time_error.cpp).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/channels.h"
#include "platform/base/text.h"

namespace dorvane {

// A text file opened for input. A line ends at CR LF, at CR alone or at LF
// alone (a file written on Linux). Byte 26 (Ctrl-Z) or the physical end
// ends the file. Read in blocks, so the file's size does not matter.
class TextInput : public Channel {
 public:
  // Raises 53 (missing file), 76 (missing directory), 64 (a name that
  // cannot name a file), 75 (a directory, access denied), ...
  static std::unique_ptr<TextInput> open(const std::string& name);
  ~TextInput() override;

  // True when no line is left.
  bool at_end();
  // The next line without its line end. 62 past the end; 14 for a line
  // longer than kLineLimit (a text of the system holds no more).
  Text read_line();
  void close() override;

  static constexpr size_t kLineLimit = 32767;

 private:
  explicit TextInput(int fd) : fd_(fd) {}
  // The next byte, or -1 at the end of the file (Ctrl-Z or the physical end).
  int peek();
  void fill();

  int fd_;
  std::string buffer_;
  size_t next_ = 0;
  bool ended_ = false;
};

// A text file opened for output. Every write goes to the file at once, in
// order, with nothing held back in this process.
class TextOutput : public Channel {
 public:
  // mode "O" (either case) creates or empties the file; "A" appends.
  // Any other mode is 54 (bad file mode); name errors as for TextInput.
  static std::unique_ptr<TextOutput> open(const std::string& name, std::string_view mode);
  ~TextOutput() override;

  void write(std::string_view bytes);
  // The line end of a text file: CR LF.
  void line_end() { write("\r\n"); }
  void close() override;

 private:
  explicit TextOutput(int fd) : fd_(fd) {}
  int fd_;
};

// A file of fixed-length records, each read into and written from one
// record buffer described once as a list of fields (their widths, left to
// right from the record's first byte). Records and fields count from 1.
class RecordFile : public Channel {
 public:
  enum class Access {
    ReadOnly,   // get only; put is 54
    ReadWrite,  // an existing file (53 when there is none)
    Create,     // as ReadWrite, creating an empty file when there is none
  };
  // The widths must fit the record length (50, field overflow).
  static std::unique_ptr<RecordFile> open(const std::string& name, long record_length, std::vector<long> field_widths,
                                          Access access);
  ~RecordFile() override;

  // Field k's text, cut or padded on the right with blanks to its width.
  void set_field(int k, std::string_view text);
  Text field(int k) const;
  // Reads record n into the fields. A record the file does not hold whole
  // (beyond its end, or cut short) reads as blanks. n below 1 is 63.
  void get(long n);
  // Writes the record buffer as record n in place. On return the bytes are
  // on disk (one pwrite of the whole record, then fdatasync): a reader sees
  // the old record or the new one, never a mix, as far as the OS keeps a
  // single write within one page together; a crash can at worst lose the
  // record being written, never its neighbours.
  void put(long n);
  // The number of whole records the file holds.
  long records() const;
  void close() override;

 private:
  RecordFile(int fd, long record_length, std::vector<long> widths, bool writable);
  int fd_;
  long record_length_;
  std::vector<long> offsets_, widths_;
  bool writable_;
  std::string record_;
};

// Creates the directories that path's file lies in where they are missing,
// as mkdir -p does (mode 0777 less the umask), so that the file can be
// created there. A part that exists but is no directory, or a directory
// that cannot be made, is the run-time error its errno gives (76, 75, ...),
// with that directory as the cause.
void make_directories_for(const std::string& path);

// The name (without its directory) of the first ordinary file matching
// spec, whose last part may hold the wildcards "*" and "?"; "" when none
// matches or the directory cannot be read. Directories never match. As on
// DOS the case of the letters does not matter: a file named as written
// comes first, then candidates in name order, so "first" is the same
// every time.
Text find_file(const std::string& spec);

// The path of the ordinary file that path names, the letters of its last
// part in any case: path itself when that exists, else its directory and
// the first name (in name order) that differs only in case; "" when there
// is none. "*" and "?" are letters here, not wildcards.
std::string existing_file(const std::string& path);

}  // namespace dorvane
