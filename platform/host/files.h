// Opening the files that the DOS layer reads and writes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The error of an open that found something other than a regular file.
constexpr int kNotRegularFile = -1;

// Opens `path` for reading, or for writing from the start (created when missing), as a stream
// that child programs do not inherit. Only a regular file is opened, and nothing waits: a FIFO,
// a device, a socket or a directory is refused with kNotRegularFile. Returns nullptr with the
// errno value or kNotRegularFile in `*error`; `*size` is the file's size at the open.
std::FILE* OpenRegularFile(const std::string& path, bool write, int* error, uint64_t* size);
