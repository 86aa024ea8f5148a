/*
 * Checks WriteAll over real pipes: complete, ordered output through a non-blocking descriptor that
 * fills up, and the errno each failure leaves.
 */
#include "platform/base/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

namespace dorvane {
namespace {

// Only the write end is non-blocking, so a reader can wait in read. The destructor skips an end
// set to -1.
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() {
    EXPECT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  }
  ~Pipe() {
    for (int fd : ends)
      if (fd >= 0) close(fd);
  }
};

std::string Pattern(size_t n) {
  std::string bytes(n, '\0');
  // The i / 251 term makes successive 256-byte blocks differ: bytes 0 and 256 become 0 and 1.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

TEST(WriteAll, ANonBlockingDescriptorWaitsForRoomAndLosesNothing) {
  Pipe p;
  const std::string bytes = Pattern(1 << 20);  // many times what a pipe holds
  std::string got;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(p.ends[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
  });
  const bool ok = WriteAll(p.ends[1], bytes);
  // The reader sees end of file only after this close; without it join would never return.
  close(p.ends[1]);
  p.ends[1] = -1;
  reader.join();
  EXPECT_TRUE(ok);
  EXPECT_TRUE(got == bytes) << got.size() << " of " << bytes.size() << " bytes, or out of order";
}

TEST(WriteAll, FailuresSayWhy) {
  {
    Pipe p;  // nobody reads: no room ever comes
    errno = 0;
    EXPECT_FALSE(WriteAll(p.ends[1], Pattern(1 << 20), 0));
    EXPECT_EQ(errno, ETIMEDOUT);
  }
  {
    Pipe p;  // the reader is gone
    close(p.ends[0]);
    p.ends[0] = -1;
    // By default SIGPIPE would end the process before EPIPE could be returned.
    signal(SIGPIPE, SIG_IGN);
    EXPECT_FALSE(WriteAll(p.ends[1], "x"));
    EXPECT_EQ(errno, EPIPE);
  }
  EXPECT_FALSE(WriteAll(-1, "x"));
  EXPECT_EQ(errno, EBADF);
  EXPECT_TRUE(WriteAll(-1, ""));  // nothing to write touches nothing
}

}  // namespace
}  // namespace dorvane
