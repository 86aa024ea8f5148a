/*
 * Checks how a program path is cut down to its directory and how a bare name is looked up along
 * PATH. The lookup tests share a fixture that builds a temporary tree and saves PATH; each test
 * then sets or removes PATH and compares the path returned. A name found nowhere gives an empty
 * string.
 */
#include "platform/base/program_path.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace dorvane {
namespace {

namespace fs = std::filesystem;

TEST(ProgramPath, DirectoryOf) {
  const std::pair<std::string, std::string> cases[] = {
      {"zaxset", "."}, {"/zaxset", "/"}, {"/usr/bin/zaxset", "/usr/bin"}, {"a/b", "a"}, {"a/", "a"}};
  for (const auto& [path, directory] : cases) EXPECT_EQ(DirectoryOf(path), directory) << path;
}

// PATH set for the test's length, restored after.
class PathSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // An absent PATH leaves old_ empty, which is not the same as a PATH set to "", so TearDown
    // knows whether to set or unset it.
    if (const char* p = std::getenv("PATH")) old_ = p;
    fs::create_directories(dir_ / "skip");
    fs::create_directories(dir_ / "bin");
  }
  void TearDown() override { old_ ? setenv("PATH", old_->c_str(), 1) : unsetenv("PATH"); }
  void MakeFile(const fs::path& path, mode_t mode) {
    std::ofstream(path) << "#!/bin/sh\n";
    // chmod gives the exact mode whatever the umask is.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  std::optional<std::string> old_;
  const testing::TempDir temp_;
  const fs::path dir_ = temp_.path();
};

TEST_F(PathSearch, TakesTheFirstOrdinaryProgramAndPassesOverTheRest) {
  MakeFile(dir_ / "skip" / "tool", 0644);        // not executable
  fs::create_directories(dir_ / "bin" / "dir");  // executable, but a directory
  MakeFile(dir_ / "bin" / "tool", 0755);
  fs::create_directories(dir_ / "later");
  MakeFile(dir_ / "later" / "dir", 0755);
  // "tool" must pass over skip, where it lacks the execute bit, and "dir" must pass over bin,
  // where it is a directory.
  const std::string path = (dir_ / "skip").string() + ":" + (dir_ / "bin").string() + ":" + (dir_ / "later").string();
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(FindOnPath("tool"), (dir_ / "bin" / "tool").string());
  EXPECT_EQ(FindOnPath("dir"), (dir_ / "later" / "dir").string());
  EXPECT_EQ(FindOnPath("absent"), "");
}

TEST_F(PathSearch, AnEmptyEntryIsTheCurrentDirectory) {
  MakeFile(dir_ / "bin" / "here", 0755);
  const fs::path was = fs::current_path();
  fs::current_path(dir_ / "bin");
  // The trailing colon makes the empty entry, searched after skip.
  setenv("PATH", (dir_ / "skip").string().append(":").c_str(), 1);
  const std::string found = FindOnPath("here");
  fs::current_path(was);
  EXPECT_EQ(found, "./here");
}

TEST_F(PathSearch, WithoutPathTheSystemsDefaultIsSearched) {
  unsetenv("PATH");
  const std::string found = FindOnPath("sh");
  EXPECT_TRUE(found == "/bin/sh" || found == "/usr/bin/sh") << found;
  EXPECT_EQ(FindOnPath("dorvane_no_such_program"), "");
}

}  // namespace
}  // namespace dorvane
