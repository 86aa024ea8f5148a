#pragma once
// A record in the environment that a program leaves for the program it
// starts in its place. exec keeps the process id, so a record stamped with
// that id was written by this very process before an exec; any other (one
// inherited through a shell, one typed by hand) is not ours and is ignored.
#include <optional>
#include <string>
#include <vector>

namespace dorvane {

// Writes the words (any bytes but NUL) under name, stamped with our id.
void WriteHandOverRecord(const char* name, const std::vector<std::string>& words);
// The words under name when the record is ours; nullopt when it is absent,
// someone else's or garbled.
std::optional<std::vector<std::string>> ReadHandOverRecord(const char* name);
void EraseHandOverRecord(const char* name);

}  // namespace dorvane
