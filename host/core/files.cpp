#include "host/core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::FILE* OpenRegularFile(const std::string& path, bool write, int* error, uint64_t* size) {
  *error = 0;
  *size = 0;
  // Without O_NONBLOCK the open of a FIFO would wait for a writer; nothing is truncated before
  // the file is known to be a regular one.
  int flags = (write ? O_WRONLY | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *error = errno;
    close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = kNotRegularFile;
    close(fd);
    return nullptr;
  }
  int status = fcntl(fd, F_GETFL);
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 ||
      (write && ftruncate(fd, 0) != 0)) {
    *error = errno;
    close(fd);
    return nullptr;
  }
  std::FILE* stream = fdopen(fd, write ? "wb" : "rb");
  if (!stream) {
    *error = errno;
    close(fd);
    return nullptr;
  }
  *size = write ? 0 : static_cast<uint64_t>(st.st_size);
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
