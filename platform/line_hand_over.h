#pragma once
// The line across a hand-over. dorvane's descriptor for it stays open across
// exec (close-on-exec cleared for this alone) and is described in the
// environment: kind, descriptor, its identity (device and inode), the serial
// open string it was opened with and the link's own state. The tool leaves
// both alone and starts dorvane again, which takes the line up in place of a
// new connection; over telnet the board sees one connection throughout, and
// what it sent while the tool ran is read after the return.
//
// A kind of link joins in two places: its release_for_hand_over() returns the
// line (and from then on its close() leaves the descriptor open), and the
// branch of OpenByteLink that opens that kind asks TakeInheritedLine(kind,
// serial open string) first and goes on with what it gets.
#include <optional>
#include <string>
#include <string_view>

#include "platform/byte_link.h"

namespace dorvane {

// At a hand-over, before the channels are closed: when the link gives its
// line up, keeps it open for the program started next. Bytes the link held
// travel in an unnamed file of their own.
void KeepLineForHandOver(ByteLink& link, const std::string& serial_open_string);

// dorvane's first step: takes the description out of the environment and
// marks the inherited descriptors close-on-exec again, so that nothing that
// dorvane starts (Alt-S's shell) sees them.
void ReceiveHandedOverLine();

// The line a hand-over left, when it is of this kind, was opened with this
// serial open string and its descriptor is still that file; the caller owns
// fd from then on. Otherwise nullopt, and a line that was left is closed.
std::optional<LineHandOver> TakeInheritedLine(std::string_view kind, const std::string& serial_open_string);

// A descriptor's file as "device:inode" (empty when it is not open): what
// tells an inherited descriptor from another that got its number since.
std::string DescriptorIdentity(int fd);
// Whether the descriptor is closed when this process execs another program.
void SetCloseOnExec(int fd, bool on);

}  // namespace dorvane
