#include "host/core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/output.h"

namespace {

// The files open for writing, each a new file beside its target until it is closed.
struct Pending {
  std::FILE* stream;
  output::File file;
};
std::vector<Pending> pending;

// Opens a regular file for reading without waiting on it: a descriptor, or -1 with `*error`.
int OpenForReading(const std::string& path, int* error, struct stat* st) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (fstat(fd, st) != 0) {
    *error = errno;
    close(fd);
    return -1;
  }
  if (!S_ISREG(st->st_mode)) {
    *error = kNotRegularFile;
    close(fd);
    return -1;
  }
  int status = fcntl(fd, F_GETFL);
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    *error = errno;
    close(fd);
    return -1;
  }
  return fd;
}

// Opens an existing regular file for writing from the start, in its place: a descriptor's
// stream, or nullptr with `*error`.
std::FILE* OpenInPlace(const std::string& path, int* error) {
  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat st;
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  std::FILE* stream = nullptr;
  if (fstat(fd, &st) != 0) {
    *error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    *error = kNotRegularFile;
  } else if (ftruncate(fd, 0) != 0 || !(stream = fdopen(fd, "wb"))) {
    *error = errno;
  }
  if (!stream) {
    close(fd);
    return nullptr;
  }
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

}  // namespace

std::FILE* OpenRegularFile(const std::string& path, bool write, int* error, uint64_t* size) {
  *error = 0;
  *size = 0;
  if (write) {
    // A file that may not be written stays so, as DOS refused to create over a read-only file.
    if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) {
      *error = errno;
      return nullptr;
    }
    output::File file;
    int e = output::Begin(path, &file);
    // A folder that takes no new file may still hold a file that can be written: that is
    // written where it is, from the start, as it always was.
    if (e == EACCES || e == EPERM) return OpenInPlace(path, error);
    if (e != 0) {
      *error = e == output::kNotRegular ? kNotRegularFile : e;
      return nullptr;
    }
    std::FILE* stream = fdopen(file.fd, "wb");
    if (!stream) {
      *error = errno;
      output::Abandon(&file);
      return nullptr;
    }
    file.fd = -1;  // the stream's now
    std::setvbuf(stream, nullptr, _IONBF, 0);
    pending.push_back({stream, file});
    return stream;
  }
  struct stat st;
  int fd = OpenForReading(path, error, &st);
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, "rb");
  if (!stream) {
    *error = errno;
    close(fd);
    return nullptr;
  }
  *size = static_cast<uint64_t>(st.st_size);
  return stream;
}

bool ListFolderNames(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names->push_back(entry->d_name);
    }
  }
  closedir(dir);
  return true;
}

int CloseRegularFile(std::FILE* stream, bool keep) {
  size_t i = 0;
  while (i < pending.size() && pending[i].stream != stream) ++i;
  if (i == pending.size()) return std::fclose(stream) == 0 ? 0 : errno;
  output::File file = pending[i].file;
  pending.erase(pending.begin() + static_cast<long>(i));
  int e = 0;
  if (keep && (std::fflush(stream) != 0 || fsync(fileno(stream)) != 0)) e = errno;
  if (std::fclose(stream) != 0 && e == 0) e = errno;
  if (keep && e == 0 && std::rename(file.temporary.c_str(), file.target.c_str()) != 0) e = errno;
  if (!keep || e != 0) output::Abandon(&file);
  return e;
}

std::string ReadRegularFile(const std::string& path, size_t limit, std::string* text) {
  text->clear();
  int error = 0;
  struct stat st;
  int fd = OpenForReading(path, &error, &st);
  if (fd < 0) {
    if (error != kNotRegularFile) return std::string("cannot open (") + std::strerror(error) + ")";
    struct stat what;
    if (stat(path.c_str(), &what) != 0) return "not a regular file";
    return std::string(output::KindName(what.st_mode)) + ", not a regular file";
  }
  std::string reason;
  if (static_cast<uint64_t>(st.st_size) > limit) {
    reason = std::to_string(st.st_size) + " bytes, more than the " + std::to_string(limit) +
             " such a file may have";
  } else {
    // No further than the size at the open, even if the file grows meanwhile.
    text->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < text->size()) {
      ssize_t n = read(fd, text->data() + done, text->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) reason = std::string("cannot read (") + std::strerror(errno) + ")";
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    text->resize(done);
  }
  close(fd);
  if (!reason.empty()) text->clear();
  return reason;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}
