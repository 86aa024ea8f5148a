/*
 * Exercises the DOS-style file layer on real files in a temporary folder: text input and output,
 * fixed-length records, channels, name lookup and folder making. Tests usually put raw bytes on
 * disk with make, call the layer, then compare the bytes or lines that result. Failures are
 * compared by number, which ErrorOf takes from the RunTimeError thrown.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/channels.h"
#include "platform/base/run_time_error.h"
#include "platform/dos/files.h"
#include "tests/support/temp_dir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // The temporary stream closes at the end of its statement, so the bytes are on disk before the
  // path is returned. A file of the same name is overwritten.
  std::string make(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }
  std::string contents(const std::string& file) const {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Each call rewrites the same in.txt, so a test can run many inputs one after another.
  std::vector<Text> lines_of(const std::string& bytes) {
    auto in = TextInput::open(make("in.txt", bytes));
    std::vector<Text> lines;
    while (!in->at_end()) lines.push_back(in->read_line());
    return lines;
  }

  // Must stay above dir_: members are initialised in the order declared, and dir_ is read from
  // temp_.
  const testing::TempDir temp_;
  const std::string dir_ = temp_.str();
};

// Gives 0 when nothing is thrown, so a missing error shows up as a wrong number. Exceptions of
// other types pass through and fail the test.
int ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const RunTimeError& e) {
    return e.number();
  }
  return 0;
}

TEST_F(FilesTest, TextInputLineEnds) {
  using Lines = std::vector<Text>;
  struct Case {
    std::string bytes;
    Lines lines;
  };
  // In "a\r\r\nb\r\n" the first CR ends "a" and the second, with its LF, ends an empty line. A
  // line end at the close of the file starts no further line. The literals are split after \x1a
  // because b and c would be read as more hex digits, and the NUL case needs an explicit length.
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},          // CR alone ends a line; so does the end
      {"a\nb\r\n", {"a", "b"}},      // LF alone ends a line
      {"a\r\n\nb", {"a", "", "b"}},  // the LF right after CR is the line end's
      {"a\r\r\nb\r\n", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\r\n\x1a"
       "b\r\n",
       {"a"}},  // Ctrl-Z ends the file
      {"ab\x1a"
       "c",
       {"ab"}},
      {"\x1a", {}},
      {std::string("x\0\xff", 3) + "\r\n", {std::string("x\0\xff", 3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_of(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
}

TEST_F(FilesTest, TextInputLineEndAcrossTheReadBlock) {
  // The file is read in 4096-byte blocks: a CR LF split by a block edge is
  // still one line end.
  for (size_t length : {4094u, 4095u, 4096u, 4097u}) {
    // At 4095 the CR is the last byte of the first block and the LF the first of the second. At
    // 4094 the pair just fits, and at 4096 the CR opens the second block.
    Text line(length, 'x');
    EXPECT_EQ(lines_of(line + "\r\nnext\r\n"), (std::vector<Text>{line, "next"})) << length;
  }
}

TEST_F(FilesTest, TextInputFailures) {
  auto in = TextInput::open(make("one.txt", "only\r\n"));
  EXPECT_EQ(in->read_line(), "only");
  EXPECT_EQ(ErrorOf([&] { in->read_line(); }), 62);  // input past end
  EXPECT_EQ(ErrorOf([&] { lines_of(Text(TextInput::kLineLimit + 1, 'x')); }), 14);
  // The limit itself is still allowed; one character more is error 14.
  EXPECT_EQ(lines_of(Text(TextInput::kLineLimit, 'x')).size(), 1u);
}

TEST_F(FilesTest, OpenErrorNumbers) {
  fs::create_directory(path("sub"));
  struct Case {
    std::string name;
    int error;
  };
  // A missing file in a folder that exists is 53, but a missing folder, or a plain file used as
  // one, is 76. Empty names and wildcards are 64, and a directory is 75. Text and record files
  // must agree on every row.
  const Case cases[] = {
      {path("missing.cfg"), 53},          {path("nodir/x.cfg"), 76}, {"", 64}, {path("*.cfg"), 64},
      {path("dorvane?.cfg"), 64},         {path("sub"), 75},  // a directory
      {make("file", "x") + "/below", 76},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { TextInput::open(c.name); }), c.error) << "input " << c.name;
    EXPECT_EQ(ErrorOf([&] { RecordFile::open(c.name, 10, {10}, RecordFile::Access::ReadOnly); }), c.error)
        << "record " << c.name;
  }
  EXPECT_EQ(ErrorOf([&] { TextOutput::open(path("nodir/x.tmp"), "o"); }), 76);
  EXPECT_EQ(ErrorOf([&] { TextOutput::open(path("a*.tmp"), "o"); }), 64);
  EXPECT_EQ(ErrorOf([&] { TextOutput::open(path("sub"), "O"); }), 75);
  EXPECT_EQ(ErrorOf([&] { TextOutput::open(path("x.tmp"), "i"); }), 54);
  // On Linux /dev/full opens normally and fails each write for lack of space, so the error has to
  // come from write itself.
  EXPECT_EQ(ErrorOf([&] { TextOutput::open("/dev/full", "o")->write("x"); }), 61);  // disk full

  if (geteuid() != 0) {  // root reads anything
    std::string locked = make("locked.cfg", "x");
    chmod(locked.c_str(), 0);
    EXPECT_EQ(ErrorOf([&] { TextInput::open(locked); }), 75);
  }
}

TEST_F(FilesTest, TextOutputWritesThroughAtOnceAndEmptiesOnOpen) {
  std::string file = make("capture.tmp", "old contents that must go");
  auto out = TextOutput::open(file, "O");
  EXPECT_EQ(contents(file), "");
  std::string all_bytes;
  // All 256 values, so CR, LF, Ctrl-Z and NUL are shown to reach the file untranslated.
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  out->write("first");
  EXPECT_EQ(contents(file), "first");  // on disk before the next write, nothing held back
  out->write(all_bytes);
  out->line_end();
  EXPECT_EQ(contents(file), "first" + all_bytes + "\r\n");
  out->close();

  // Mode "a" keeps what is there and adds at the end, where "o" empties the file.
  auto again = TextOutput::open(file, "a");
  again->write("+");
  again->close();
  EXPECT_EQ(contents(file), "first" + all_bytes + "\r\n+");
}

TEST_F(FilesTest, RecordFileRoundTripInPlace) {
  // The widths add up to the record length: 2 + 40 + 45 + 60 = 147.
  const std::vector<long> widths = {2, 40, 45, 60};
  std::string file = path("SECTORS.ZAX");
  auto records = RecordFile::open(file, 147, widths, RecordFile::Access::Create);
  for (long n = 1; n <= 3; ++n) {
    records->set_field(1, "N" + std::to_string(n));
    records->set_field(2, "warps");
    records->set_field(3, Text(50, 'p'));  // cut to 45
    records->set_field(4, "");
    records->put(n);
  }
  // Only fields 1 and 2 are set again; field 3 is still expected to read back as 45 p's below.
  records->set_field(1, "X");
  records->set_field(2, Text(1, '\xff'));
  records->put(2);  // rewritten in place
  EXPECT_EQ(records->records(), 3);
  EXPECT_EQ(fs::file_size(file), 3u * 147);

  // Record n starts at byte (n - 1) * 147, so record 2 is at 147 and record 3 at 294. Short fields
  // are filled with blanks on the right.
  std::string bytes = contents(file);
  EXPECT_EQ(bytes.substr(0, 147), "N1" + ("warps" + Text(35, ' ')) + Text(45, 'p') + Text(60, ' '));
  EXPECT_EQ(bytes.substr(147, 3), "X \xff");
  EXPECT_EQ(bytes.substr(294, 2), "N3");

  auto reader = RecordFile::open(file, 147, widths, RecordFile::Access::ReadOnly);
  reader->get(2);
  EXPECT_EQ(reader->field(1), "X ");
  EXPECT_EQ(reader->field(2), "\xff" + Text(39, ' '));
  EXPECT_EQ(reader->field(3), Text(45, 'p'));
  reader->get(3);
  EXPECT_EQ(reader->field(1), "N3");
  EXPECT_EQ(ErrorOf([&] { reader->put(1); }), 54);  // read-only
  // Record numbers start at 1; 0 is error 63.
  EXPECT_EQ(ErrorOf([&] { reader->get(0); }), 63);
}

TEST_F(FilesTest, RecordBeyondTheEndOrCutShortReadsBlank) {
  // 247 bytes hold one whole record and 100 bytes of a second, and only whole records are counted.
  std::string file = make("SHORT.ZAX", Text(147, 'a') + Text(100, 'b'));
  auto records = RecordFile::open(file, 147, {2, 40, 45, 60}, RecordFile::Access::ReadWrite);
  EXPECT_EQ(records->records(), 1);
  // Record 2 is cut short and the others lie past the end. For 1L << 60 the byte offset, times
  // 147, would not fit in 64 bits, yet it too must read as blank.
  for (long n : {2L, 3L, 1000L, 1L << 60}) {
    // Fills the fields with a's first, so a get that left the old contents standing would be
    // noticed.
    records->get(1);
    records->get(n);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(ltrim(records->field(k)), "") << n;
  }
  records->get(1);
  EXPECT_EQ(records->field(4), Text(60, 'a'));
}

TEST_F(FilesTest, RecordFileOpenRules) {
  EXPECT_EQ(ErrorOf([&] {
              RecordFile::open(path("NEW.ZAX"), 147, {2, 40, 45, 60}, RecordFile::Access::ReadWrite);
            }),
            53);  // read/write needs the file: nothing created
  EXPECT_FALSE(fs::exists(path("NEW.ZAX")));
  // 100 + 48 is 148, one more than the record length, and fields that do not fit the record are
  // error 50.
  EXPECT_EQ(ErrorOf([&] { RecordFile::open(path("NEW.ZAX"), 147, {100, 48}, RecordFile::Access::Create); }), 50);
}

TEST_F(FilesTest, ChannelsCloseFiles) {
  ChannelTable channels;
  int ch = channels.free_channel();
  std::string file = path("c.tmp");
  // The table holds the file and out only refers to it, so out is not used after close_all.
  TextOutput& out = channels.attach(ch, TextOutput::open(file, "o"));
  out.write("kept");
  channels.close_all();
  EXPECT_FALSE(channels.in_use(ch));
  EXPECT_EQ(contents(file), "kept");
}

TEST_F(FilesTest, FindFileTakesOrdinaryFilesOnly) {
  make("B.ZAX", "");
  make("A.ZAX", "");
  make("CC.ZAX", "");
  fs::create_directory(path("D.ZAX"));
  fs::create_directory(path("ZDIR"));
  struct Case {
    std::string spec;
    Text found;
  };
  // B.ZAX was made first but A.ZAX is expected, so the match is the first by name. The result is
  // the bare name as stored on disk, without its folder.
  const Case cases[] = {
      {path("*.ZAX"), "A.ZAX"},
      {path("?.ZAX"), "A.ZAX"},
      {path("C*.ZAX"), "CC.ZAX"},
      {path("B.ZAX"), "B.ZAX"},
      {path("D.ZAX"), ""},  // a directory
      {path("D*"), ""},
      {path("Z*"), ""},
      {path("*.TMP"), ""},
      {path("MISSING.ZAX"), ""},
      {path("nodir/*.ZAX"), ""},
      {path("b.zax"), "B.ZAX"},  // the case of the letters does not matter, as on DOS
      {path("c*.zax"), "CC.ZAX"},
      {path("d.zax"), ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(find_file(c.spec), c.found) << c.spec;
}

TEST_F(FilesTest, ExistingFileWhateverTheCase) {
  make("alpha.zax", "");
  make("Beta.ZAX", "");
  make("BETA.ZAX", "");
  // A file really named with an asterisk: asking for "*.zax" must find this one and not the first
  // file that the pattern would match.
  make("*.ZAX", "");
  struct Case {
    std::string path, found;
  };
  // Unlike find_file, the answer is the whole path, with the name spelled as on disk.
  const Case cases[] = {
      {path("ALPHA.ZAX"), path("alpha.zax")},
      {path("alpha.zax"), path("alpha.zax")},
      {path("beta.zax"), path("BETA.ZAX")},  // name order: capitals first
      {path("Beta.ZAX"), path("Beta.ZAX")},  // as written, when there is one
      {path("?.zax"), ""},                   // no wildcards
      {path("*.zax"), path("*.ZAX")},
      {path("GAMMA.ZAX"), ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(existing_file(c.path), c.found) << c.path;
}

// mkdir -p for a file's folders: every missing part made with 0777 less the
// umask, what exists left alone; a part in the way that is no directory is
// the error a file under it gets (76, path not found), naming that part.
TEST_F(FilesTest, MakeDirectoriesForAFile) {
  // The umask belongs to the whole process, so it is put back afterwards. With 027, folders made
  // with 0777 come out as 0750.
  const mode_t old_umask = ::umask(027);
  make_directories_for(path("a/b//c/FILE.TMP"));
  make_directories_for(path("a/b/c/FILE.TMP"));  // there already: nothing to do
  make_directories_for("NOFOLDER.TMP");
  ::umask(old_umask);
  for (const char* dir : {"a", "a/b", "a/b/c"}) {
    struct stat st {};
    ASSERT_EQ(::stat(path(dir).c_str(), &st), 0) << dir;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << dir;
    EXPECT_EQ(st.st_mode & 07777, 0750u) << dir;
  }
  EXPECT_TRUE(fs::is_empty(path("a/b/c")));

  make("plain", "x");
  // In the second path "deeper" does not exist either, but the cause must name "plain", the part
  // that blocks the way.
  for (const std::string& under : {path("plain/FILE.TMP"), path("plain/deeper/FILE.TMP")}) {
    int expected = ErrorOf([&] { TextOutput::open(under, "o"); });
    try {
      make_directories_for(under);
      // Reached only when nothing was thrown; without it, a call that wrongly succeeds would pass
      // unnoticed.
      ADD_FAILURE() << under << ": no error";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), expected) << under;
      EXPECT_EQ(e.number(), 76) << under;
      EXPECT_NE(e.cause().find(path("plain") + ": "), std::string::npos) << e.cause();
    }
  }
  EXPECT_EQ(contents(path("plain")), "x");
}

}  // namespace
}  // namespace dorvane
