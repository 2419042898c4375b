#include "platform/dos.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "platform/machine.h"
#include "platform/video.h"

namespace {

struct OpenFile {
  std::FILE* stream = nullptr;
  std::string name;  // as the program named it, for the trace
  // The position, and the size: for a file read, as it was at the open, so that a file that
  // grows while it is read is read no further than that.
  uint32_t position = 0, size = 0;
  uint32_t streamAt = 0;  // where the stream stands
  // A file created: the host keeps it beside its target until it is closed, and drops it when
  // a write failed, so that what was there stays.
  bool writing = false, failed = false;
};

// Moves the stream to the file's position; false when it cannot go there.
bool PlaceStream(OpenFile& f) {
  if (f.streamAt == f.position) return true;
  if (std::fseek(f.stream, static_cast<long>(f.position), SEEK_SET) != 0) return false;
  f.streamAt = f.position;
  return true;
}
OpenFile files[kMaxOpenFiles];

bool SameNameIgnoringCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A plain name: no directory part, no drive, not empty.
uint16_t CheckPlainName(const char* name) {
  if (name[0] == 0) return kErrorFileNotFound;
  for (const char* p = name; *p; ++p) {
    if (*p == '/' || *p == '\\' || *p == ':') return kErrorPathNotFound;
  }
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return kErrorAccessDenied;
  return 0;
}

uint16_t ErrorFromErrno(int e, uint16_t otherwise) {
  switch (e) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kErrorAccessDenied;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyFiles;
    default:
      return otherwise;
  }
}

// The reason a message gives: DOS's own words where the system's error has a DOS number,
// otherwise the system's (a full disk, a quota).
const char* ErrorText(uint16_t error, int cause) {
  if (cause < 0) return "not a regular file";
  if (cause > 0 && ErrorFromErrno(cause, 0) == 0) return std::strerror(cause);
  switch (error) {
    case kErrorFileNotFound:
      return "file not found";
    case kErrorPathNotFound:
      return "path not found";
    case kErrorTooManyFiles:
      return "too many open files";
    case kErrorAccessDenied:
      return "access denied";
    default:
      return "I/O error";
  }
}

int FreeSlot() {
  for (int i = 0; i < kMaxOpenFiles; ++i) {
    if (!files[i].stream) return i;
  }
  return -1;
}

OpenFile* Lookup(const DosFile& file) {
  if (file.handle < 0 || file.handle >= kMaxOpenFiles) return nullptr;
  OpenFile* f = &files[file.handle];
  return f->stream ? f : nullptr;
}

}  // namespace

void ResetDos() {
  // The end of a program closes what it left open, as DOS did: what it wrote is kept.
  for (auto& f : files) {
    if (f.stream) CurrentHost().CloseFile(f.stream, !f.failed);
    f = OpenFile{};
  }
}

namespace {

// The entry of `folder` named `name` without regard to case (an exact match first), as a path.
bool FindIn(const std::string& folder, const char* name, std::string* path) {
  if (CheckPlainName(name) != 0) return false;
  std::vector<std::string> names;
  if (!CurrentHost().ListFolder(folder, &names)) return false;
  std::string found;
  for (const std::string& entryName : names) {
    if (entryName == name) {
      found = entryName;
      break;
    }
    if (found.empty() && SameNameIgnoringCase(entryName, name)) found = entryName;
  }
  if (found.empty()) return false;
  *path = folder == "." ? found : folder + "/" + found;
  return true;
}

// Where a file the program reads comes from: the user's data folder first (what the programs
// wrote), then the current directory.
bool FindForReading(const char* name, std::string* path) {
  const std::string& data = Settings().dataDirectory;
  return (!data.empty() && FindIn(data, name, path)) || FindIn(".", name, path);
}

}  // namespace

bool FindFileName(const char* name, char* path, uint32_t capacity) {
  std::string found;
  if (capacity == 0 || !FindIn(".", name, &found) || found.size() + 1 > capacity) return false;
  std::memcpy(path, found.c_str(), found.size() + 1);
  return true;
}

namespace {

// Opens through the host: only a regular file, and without waiting on it.
// `*cause` receives the system's error, or -1 for something that is not a regular file.
uint16_t OpenStream(DosFile& file, const char* name, const std::string& path, bool write,
                    int* cause) {
  int slot = FreeSlot();
  if (slot < 0) return kErrorTooManyFiles;
  int e = 0;
  uint64_t size = 0;
  std::FILE* stream = CurrentHost().OpenFile(path, write, &e, &size);
  if (!stream) {
    *cause = e;
    return e < 0 ? kErrorAccessDenied : ErrorFromErrno(e, kErrorAccessDenied);
  }
  // DOS sizes and positions are 32-bit: the rest of a larger file cannot be reached.
  files[slot] = OpenFile{stream, name, 0, static_cast<uint32_t>(std::min<uint64_t>(size, ~0u)), 0};
  files[slot].writing = write;
  file.handle = slot;
  NoteProgress();
  return 0;
}

}  // namespace

uint16_t FileOpen(DosFile& file, const char* name) {
  file.handle = -1;
  uint16_t error = CheckPlainName(name);
  std::string path;
  if (error == 0 && !FindForReading(name, &path)) error = kErrorFileNotFound;
  int cause = 0;
  if (error == 0) error = OpenStream(file, name, path, false, &cause);
  if (error == 0) {
    Trace("open %s ok", name);
  } else {
    Trace("open %s error %u", name, error);
    NoteFailure("cannot open \"%s\" (%s)", name, ErrorText(error, cause));
  }
  return error;
}

uint16_t FileCreate(DosFile& file, const char* name) {
  file.handle = -1;
  uint16_t error = CheckPlainName(name);
  // What the programs create goes to the user's data folder when there is one.
  const std::string& data = Settings().dataDirectory;
  std::string folder = data.empty() ? "." : data;
  std::string target = folder == "." ? std::string(name) : folder + "/" + name;
  if (error == 0) FindIn(folder, name, &target);
  int cause = 0;
  if (error == 0) error = OpenStream(file, name, target, true, &cause);
  if (error == 0) {
    Trace("create %s", name);
  } else {
    Trace("create %s error %u", name, error);
    NoteFailure("cannot create \"%s\" (%s)", name, ErrorText(error, cause));
  }
  return error;
}

uint16_t FileSeek(DosFile& file, uint32_t offset) {
  OpenFile* f = Lookup(file);
  if (!f) return kErrorFileNotOpen;
  Trace("seek %s %u", f->name.c_str(), offset);
  NoteProgress();
  // DOS accepts any position; reading beyond the end gives no bytes.
  f->position = offset;
  return 0;
}

uint16_t FileRead(DosFile& file, void* destination, uint32_t count, uint32_t* done) {
  *done = 0;
  OpenFile* f = Lookup(file);
  if (!f) return kErrorFileNotOpen;
  NoteProgress();
  uint32_t left = f->position < f->size ? f->size - f->position : 0;
  if (count > left) count = left;
  if (count == 0) return 0;
  if (!PlaceStream(*f)) return kErrorDiskRead;
  size_t n = std::fread(destination, 1, count, f->stream);
  *done = static_cast<uint32_t>(n);
  f->position += *done;
  f->streamAt = f->position;
  if (n < count && std::ferror(f->stream)) {
    std::clearerr(f->stream);
    return kErrorDiskRead;
  }
  return 0;
}

uint16_t FileWrite(DosFile& file, const void* source, uint32_t count) {
  OpenFile* f = Lookup(file);
  if (!f) return kErrorFileNotOpen;
  NoteProgress();
  if (count == 0) return 0;
  if (count > ~0u - f->position || !PlaceStream(*f) ||
      std::fwrite(source, 1, count, f->stream) != count) {
    int e = errno;
    std::clearerr(f->stream);
    f->failed = true;
    NoteFailure("cannot write \"%s\" (%s)", f->name.c_str(),
                count > ~0u - f->position ? "past 4 GiB" : std::strerror(e));
    return kErrorDiskWrite;
  }
  f->position += count;
  f->streamAt = f->position;
  if (f->position > f->size) f->size = f->position;
  return 0;
}

uint16_t FileSize(DosFile& file, uint32_t* size) {
  *size = 0;
  OpenFile* f = Lookup(file);
  if (!f) return kErrorFileNotOpen;
  *size = f->size;
  return 0;
}

uint16_t FileClose(DosFile& file) {
  OpenFile* f = Lookup(file);
  file.handle = -1;
  if (!f) return kErrorFileNotOpen;
  NoteProgress();
  int e = CurrentHost().CloseFile(f->stream, !f->failed);
  std::string name = f->name;
  bool writing = f->writing;
  *f = OpenFile{};
  if (e == 0) return 0;
  NoteFailure("cannot %s \"%s\" (%s)", writing ? "write" : "close", name.c_str(), std::strerror(e));
  return kErrorDiskWrite;
}

void FileOpenChecked(DosFile& file, const char* name) {
  if (uint16_t e = FileOpen(file, name)) RunTimeError(e);
}

void FileCreateChecked(DosFile& file, const char* name) {
  if (uint16_t e = FileCreate(file, name)) RunTimeError(e);
}

void FileSeekChecked(DosFile& file, uint32_t offset) {
  if (uint16_t e = FileSeek(file, offset)) RunTimeError(e);
}

namespace {

// The checked read's end: a failed read, or a file that ends before `count`, ends the program.
void EndUnlessWhole(DosFile& file, uint16_t error, uint32_t done, uint32_t count) {
  if (error) RunTimeError(error);
  if (done < count) {
    const OpenFile* f = Lookup(file);
    NoteFailure("\"%s\" ends too soon: it is shorter than its format needs",
                f ? f->name.c_str() : "?");
    RunTimeError(kErrorDiskRead);
  }
}

}  // namespace

void FileReadExact(DosFile& file, void* destination, uint32_t count) {
  uint32_t done;
  uint16_t e = FileRead(file, destination, count, &done);
  EndUnlessWhole(file, e, done, count);
}

void FileReadExactToWindow(DosFile& file, uint32_t windowOffset, uint32_t count) {
  static uint8_t block[kBankSize];
  if (windowOffset > kBankSize) windowOffset = kBankSize;
  if (count > kBankSize - windowOffset) count = kBankSize - windowOffset;
  uint32_t done;
  uint16_t e = FileRead(file, block, count, &done);
  // What came lands on the screen before a failure ends the program, as a DOS read leaves it.
  WindowStore(windowOffset, block, done);
  EndUnlessWhole(file, e, done, count);
}

uint32_t FileReadChecked(DosFile& file, void* destination, uint32_t count) {
  uint32_t done;
  if (uint16_t e = FileRead(file, destination, count, &done)) RunTimeError(e);
  return done;
}

void FileWriteChecked(DosFile& file, const void* source, uint32_t count) {
  if (uint16_t e = FileWrite(file, source, count)) RunTimeError(e);
}

uint32_t FileSizeChecked(DosFile& file) {
  uint32_t size;
  if (uint16_t e = FileSize(file, &size)) RunTimeError(e);
  return size;
}

void FileCloseChecked(DosFile& file) {
  if (uint16_t e = FileClose(file)) RunTimeError(e);
}

uint16_t DosExecute(const char* name, const char* tail) {
  Trace("exec %s %s", name, tail);
  uint16_t error = CheckPlainName(name);
  // The programs of an install stand in a folder of their own, the data in the current
  // directory: to the program they are one directory, as on the disk.
  std::string path;
  const std::string& programs = Settings().programDirectory;
  if (error == 0 && !(!programs.empty() && FindIn(programs, name, &path)) &&
      !FindIn(".", name, &path)) {
    error = kErrorFileNotFound;
  }
  if (error == 0 && !CurrentHost().Execute(path, tail)) error = kErrorAccessDenied;
  NoteProgress();
  if (error != 0) Trace("exec %s error %u", name, error);
  return error;
}

int CommandWordCount() {
  int words = 0;
  bool inWord = false;
  for (unsigned char c : Settings().commandTail) {
    bool part = c > 0x20;
    if (part && !inWord) ++words;
    inWord = part;
  }
  return words;
}
