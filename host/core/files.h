// How the hosts open the files of the DOS layer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The error of an open that found something other than a regular file.
constexpr int kNotRegularFile = -1;

// Host::OpenFile: opens `path` for reading, or for writing from the start (created when
// missing), as a stream that child programs do not inherit. Only a regular file is opened, and
// nothing waits: a FIFO, a device, a socket or a directory is refused with kNotRegularFile.
std::FILE* OpenRegularFile(const std::string& path, bool write, int* error, uint64_t* size);

// Host::ListFolder: the names of the entries of `folder` ("." and ".." left out).
bool ListFolderNames(const std::string& folder, std::vector<std::string>* names);
