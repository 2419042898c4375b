#include "tests/support/nonregular.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// /dev/null's numbers.
const dev_t kNullDevice = makedev(1, 3);

}  // namespace

std::vector<std::string> NonRegularKinds() {
  return {"fifo", "directory", "device link", "device", "socket", "loop"};
}

bool MakeNonRegular(const std::string& path, const std::string& kind) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (kind == "fifo") return mkfifo(path.c_str(), 0644) == 0;
  if (kind == "directory") {
    fs::create_directories(path + "/inside", ec);
    return !ec;
  }
  if (kind == "device link") {
    fs::create_symlink("/dev/null", path, ec);
    return !ec;
  }
  if (kind == "device") return mknod(path.c_str(), S_IFCHR | 0666, kNullDevice) == 0;
  if (kind == "loop") {
    fs::create_symlink(fs::path(path).filename(), path, ec);
    return !ec;
  }
  if (kind == "socket") {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    bool made = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (s >= 0) close(s);
    return made;
  }
  return false;
}

bool StillNonRegular(const std::string& path, const std::string& kind) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  if (kind == "fifo") return S_ISFIFO(st.st_mode);
  if (kind == "directory") return S_ISDIR(st.st_mode) && fs::is_directory(path + "/inside");
  if (kind == "device link") return S_ISLNK(st.st_mode) && fs::read_symlink(path) == "/dev/null";
  if (kind == "device") return S_ISCHR(st.st_mode) && st.st_rdev == kNullDevice;
  if (kind == "socket") return S_ISSOCK(st.st_mode);
  if (kind == "loop")
    return S_ISLNK(st.st_mode) && fs::read_symlink(path) == fs::path(path).filename();
  return false;
}
