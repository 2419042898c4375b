#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tools/kmtool/commands.h"

int Fail(const std::string& message) {
  std::fprintf(stderr, "kmtool: %s\n", message.c_str());
  return 1;
}

int UsageError(const std::string& usage) {
  std::fprintf(stderr, "kmtool: usage: %s\n", usage.c_str());
  return 2;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error,
              size_t limit) {
  bytes->clear();
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = path + ": cannot open (" + std::strerror(errno) + ")";
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = path + ": not a regular file";
    if (S_ISDIR(st.st_mode)) *error = path + ": a directory, not a file";
    close(fd);
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > limit) {
    *error = path + ": " + std::to_string(st.st_size) + " bytes, more than the " +
             std::to_string(limit) + " that any file of an issue may have";
    close(fd);
    return false;
  }
  // Read no further than the size at the open, even if the file grows meanwhile.
  bytes->resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes->size()) {
    ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      *error = path + ": cannot read (" + std::strerror(errno) + ")";
      close(fd);
      return false;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes->resize(done);
  close(fd);
  return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  // Written beside the target and renamed, so a failure leaves no half-written file.
  std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      *error = path + ": cannot create";
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      *error = path + ": cannot write";
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    *error = path + ": cannot write (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}
