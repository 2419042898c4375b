// How the hosts open the files of the DOS layer, and the files the user names to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/face.h"

// The error of an open that found something other than a regular file.
constexpr int kNotRegularFile = -1;

// Host::OpenFile: opens `path` for reading, or for writing from the start, as a stream that
// child programs do not inherit. Only a regular file is opened, and nothing waits: a FIFO, a
// device, a socket or a directory is refused with kNotRegularFile. A file opened for writing is
// a new one beside `path`, unbuffered (each write reaches the system, and fails, at once, as a
// DOS write does), which takes the place of `path` when CloseRegularFile keeps it: a write that
// fails, a full disk, leaves what was there.
std::FILE* OpenRegularFile(const std::string& path, bool write, int* error, uint64_t* size);

// Host::ListFolder: the names of the entries of `folder` ("." and ".." left out).
bool ListFolderNames(const std::string& folder, std::vector<std::string>* names);
// Host::CloseFile: closes a stream of OpenRegularFile. One opened for writing is put in its
// target's place when `keep` (on the disk first), and is otherwise removed. 0, or the errno value
// of what failed; the target then stays as it was.
int CloseRegularFile(std::FILE* stream, bool keep);

// A host whose DOS files are the ones above, as every host's are.
struct HostOfFiles : Host {
  std::FILE* OpenFile(const std::string& path, bool write, int* error, uint64_t* size) override {
    return OpenRegularFile(path, write, error, size);
  }
  bool ListFolder(const std::string& folder, std::vector<std::string>* names) override {
    return ListFolderNames(folder, names);
  }
  int CloseFile(std::FILE* stream, bool keep) override { return CloseRegularFile(stream, keep); }
};

// The whole of a regular file of at most `limit` bytes, read without waiting on anything:
// "" or the one line that says why not ("not a regular file (a FIFO)").
std::string ReadRegularFile(const std::string& path, size_t limit, std::string* text);

// Whether two paths name one existing file.
bool SameFile(const std::string& a, const std::string& b);
