#include "tests/support/fulldisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

FullDisk::FullDisk(const std::map<std::string, std::string>& files) {
  char pattern[] = "/tmp/kolibri-full-XXXXXX";
  if (!mkdtemp(pattern)) return;
  path_ = pattern;
  if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
    rmdir(path_.c_str());
    return;
  }
  for (const auto& [name, bytes] : files) {
    int f = open((path_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (f < 0 || write(f, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      if (f >= 0) close(f);
      return;
    }
    close(f);
  }
  int fd = open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  std::vector<char> block(4096, 'f');
  while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
  }
  // What is left of the last page goes too.
  while (fd >= 0 && write(fd, block.data(), 1) > 0) {
  }
  ok_ = fd >= 0 && errno == ENOSPC;
  if (fd >= 0) close(fd);
}

FullDisk::~FullDisk() {
  if (path_.empty()) return;
  umount2(path_.c_str(), MNT_DETACH);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void FullDisk::Free() {
  unlink((path_ + "/filler").c_str());
}
