// Outputs written beside their target and renamed over it once whole: nobody sees a half-made
// file, a failure leaves what was there, and only a regular file (or a link to one) is ever
// replaced. A device, a FIFO, a socket or a directory in the target's place is refused before
// anything is opened, so nothing waits on it, writes into it or deletes it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

namespace output {

// An error of Begin: something that is not a regular file stands in the target's place.
constexpr int kNotRegular = -1;

// What a file of `mode` is, as a message names it.
inline const char* KindName(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

// What stands at `path` that an output may not replace ("a character device"), or "" when it
// may be written: nothing there, a regular file, a link to one or a link to nothing.
inline std::string Obstacle(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ELOOP) return "a loop of symbolic links";
    // A link to nothing, or nothing at all; a path that cannot be looked at fails at the open.
    return "";
  }
  return S_ISREG(st.st_mode) ? "" : KindName(st.st_mode);
}

// The one line for an output refused because of what stands at `path` ("a FIFO").
inline std::string Refusal(const std::string& path, const std::string& what) {
  return path + ": " + what + ", not a regular file; nothing written";
}

// A new file beside its target.
struct File {
  int fd = -1;
  std::string target, temporary;
  std::string blocked, what;  // after kNotRegular: the path in the way, and what it is
};

// Opens a new file beside `target` for writing: 0, an errno value, or kNotRegular when
// something that is not a regular file stands at the target (or at the new file's name).
inline int Begin(const std::string& target, File* file) {
  file->target = target;
  file->temporary = target + ".part";
  file->fd = -1;
  if (std::string obstacle = Obstacle(target); !obstacle.empty()) {
    file->blocked = target;
    file->what = obstacle;
    return kNotRegular;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd =
        open(file->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file->fd = fd;
      return 0;
    }
    if (errno != EEXIST) return errno;
    // A regular file left by a write that did not end is ours to drop; anything else there is
    // left alone.
    struct stat st;
    if (lstat(file->temporary.c_str(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) {
      file->blocked = file->temporary;
      file->what = KindName(st.st_mode);
      return kNotRegular;
    }
    if (unlink(file->temporary.c_str()) != 0) return errno;
  }
  return EEXIST;
}

// Writes all of `size` bytes; 0 or an errno value.
inline int Write(File* file, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(file->fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// Removes the new file; the target stays as it was.
inline void Abandon(File* file) {
  if (file->fd >= 0) close(file->fd);
  file->fd = -1;
  if (!file->temporary.empty()) unlink(file->temporary.c_str());
  file->temporary.clear();
}

// Puts the new file in the target's place, on the disk first when `durable` (a setting that
// must survive a power cut); 0, or an errno value with the new file removed.
inline int Finish(File* file, bool durable) {
  int e = 0;
  if (durable && fsync(file->fd) != 0) e = errno;
  if (close(file->fd) != 0 && e == 0) e = errno;
  file->fd = -1;
  if (e == 0 && rename(file->temporary.c_str(), file->target.c_str()) != 0) e = errno;
  if (e != 0) {
    Abandon(file);
    return e;
  }
  file->temporary.clear();
  return 0;
}

// The one line for a failed output: what stands in its way, or what the system said.
inline std::string Problem(const File& file, int error) {
  if (error == kNotRegular) return Refusal(file.blocked, file.what);
  return file.target + ": cannot write (" + std::strerror(error) + ")";
}

// The whole of an output at once; "" or the one line that says why nothing was written.
inline std::string WriteWhole(const std::string& path, const void* data, size_t size,
                              bool durable = false) {
  File file;
  int e = Begin(path, &file);
  if (e == 0) {
    e = Write(&file, data, size);
    if (e != 0) {
      Abandon(&file);
    } else {
      e = Finish(&file, durable);
    }
  }
  return e == 0 ? "" : Problem(file, e);
}

}  // namespace output
