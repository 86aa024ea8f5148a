#pragma once
// Handing a whole buffer to a descriptor, for the writers that only wait on
// the descriptor itself (files, logs, the user's terminal, a socket). A
// write that must read keys while it waits is ByteLink::write_all.
#include <string_view>

namespace dorvane {

// Writes all of bytes to fd, going on after a signal. While a non-blocking
// fd takes nothing, waits for room up to room_ms each time (-1: as long as
// it takes). False, with errno set, when a write fails, takes nothing
// (ENOSPC) or no room comes in time (ETIMEDOUT).
bool WriteAll(int fd, std::string_view bytes, int room_ms = -1);

}  // namespace dorvane
