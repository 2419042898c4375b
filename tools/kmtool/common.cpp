#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/output.h"
#include "tools/kmtool/commands.h"

int Fail(const std::string& message) {
  // One line, whatever bytes of a broken file the message quotes: control characters show as ?.
  std::string line = message;
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  std::fprintf(stderr, "kmtool: %s\n", line.c_str());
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
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = path + ": not a regular file";
    if (S_ISDIR(st.st_mode)) *error = path + ": a directory, not a file";
    close(fd);
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > limit) {
    *error = path + ": " + std::to_string(st.st_size) + " bytes, more than the " +
             std::to_string(limit) + " that such a file may have";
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
  // Written beside the target and renamed, so a failure leaves no half-written file; a device,
  // a FIFO or a directory in the target's place is refused and left as it is.
  *error = output::WriteWhole(path, bytes.data(), bytes.size());
  return error->empty();
}
