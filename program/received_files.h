#pragma once
// Where a download is received: a folder of its own inside the data path,
// from which each file that arrived whole moves to the data path under its
// own name, or a new one when that name is taken. A file cut short never
// gets a name there.
#include <string>

namespace dorvane {

class ReceivingFolder {
 public:
  // Made inside dir; raises an errno's number when it cannot be.
  explicit ReceivingFolder(const std::string& dir);
  // Whatever is left in it goes with it.
  ~ReceivingFolder();
  ReceivingFolder(const ReceivingFolder&) = delete;
  ReceivingFolder& operator=(const ReceivingFolder&) = delete;
  const std::string& path() const { return path_; }
  // The size of a file received under name, -1 when there is none.
  long size_of(const std::string& name) const;
  // Moves it into the data path; the name it was given there ("" when it
  // could not be moved). An existing file is never replaced: the new one
  // is NAME.1, NAME.2, ...
  std::string keep(const std::string& name);

 private:
  std::string dir_, path_;
};

}  // namespace dorvane
