// A small file system of the test's own that is full: a tmpfs mounted on a temporary folder and
// filled up, for what a program does when its writes find no room.
#pragma once

#include <map>
#include <string>

class FullDisk {
 public:
  // Mounts it, writes `files` (name and bytes) and fills the rest; ok() says whether the system
  // allowed the mount (it takes root).
  explicit FullDisk(const std::map<std::string, std::string>& files = {});
  ~FullDisk();
  bool ok() const { return ok_; }
  // The mounted folder, where nothing more fits.
  const std::string& path() const { return path_; }
  // Makes room again.
  void Free();

 private:
  std::string path_;
  bool ok_ = false;
};
