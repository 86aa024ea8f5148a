#pragma once
// zaxinfo's answers for scripts: a course, the nearest port, a map, what
// changed, printed as plain text. Exit status 0 found, 1 none, 2 bad input.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "sectors/sector_changes.h"
#include "startup/shared/session.h"
#include "tools/zaxinfo/zaxinfo_book.h"

namespace dorvane {

// The file at path read, or a message naming it: not there, unreadable,
// without one whole record, of another layout (most records damaged), or
// without one known sector. What it lacks short of that (records cut off
// or missing, a few damaged) goes to `notice` ("" when whole).
std::optional<SectorBook> LoadBook(Session& s, const Text& path, Text& message, Text& notice);

// What changed since the download before: the file against the one kept
// beside it by the last compile (NAME.OLD). No list and `message` set when
// there is none yet; nullopt with `message` when a file cannot be read.
std::optional<std::vector<SectorChange>> ChangesSinceLastDownload(Session& s, const Text& path, Text& message);

// The answer when args (argv without the program) asks for one; nullopt
// when it asks for the screens.
std::optional<int> AnswerScriptRequest(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dorvane
