#pragma once
// Where files and programs are: the directory part of a path, and the
// search of PATH as a shell does it.
#include <string>

namespace dorvane {

// The directory a path names its file in: "." for a bare name, "/" at the root.
std::string DirectoryOf(const std::string& path);
// True for an ordinary file this process may run.
bool IsProgram(const std::string& path);
// The first program called name in the directories of PATH (an empty entry
// is the current directory); the system's default path when PATH is unset.
// "" when there is none.
std::string FindOnPath(const std::string& name);

}  // namespace dorvane
