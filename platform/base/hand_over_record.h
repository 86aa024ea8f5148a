#pragma once
// A record in the environment that dorvane leaves for the tool it starts as
// its child. The record is stamped with dorvane's process id, so only its
// own child takes it for its own; one inherited further (a shell the tool
// starts) or typed by hand is ignored.
#include <optional>
#include <string>
#include <vector>

namespace dorvane {

// The record's value for the words (any bytes but NUL), stamped with our id:
// for the environment of a child of ours.
std::string HandOverRecord(const std::vector<std::string>& words);
// The words under name when our parent left the record for us; nullopt when
// it is absent, someone else's or garbled.
std::optional<std::vector<std::string>> ReadHandOverRecord(const char* name);

}  // namespace dorvane
