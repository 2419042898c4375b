// DOS services: files by plain name in the current directory, program start, command tail.
#pragma once

#include <cstdint>

// DOS error numbers and the run-time library's I/O errors.
constexpr uint16_t kErrorFileNotFound = 2;
constexpr uint16_t kErrorPathNotFound = 3;
constexpr uint16_t kErrorTooManyFiles = 4;
constexpr uint16_t kErrorAccessDenied = 5;
constexpr uint16_t kErrorInvalidHandle = 6;
constexpr uint16_t kErrorDiskRead = 100;
constexpr uint16_t kErrorDiskWrite = 101;
constexpr uint16_t kErrorFileNotOpen = 103;
constexpr uint16_t kErrorOutOfMemory = 203;

// A file variable: a handle, or -1 when closed.
struct DosFile {
  int handle = -1;
};

// Open for reading; returns 0 or the DOS error number (a probe).
uint16_t FileOpen(DosFile& file, const char* name);
// Create (replacing any file of that name) for writing; returns 0 or the error.
uint16_t FileCreate(DosFile& file, const char* name);
// Seek to a byte offset from the start; returns 0 or the error.
uint16_t FileSeek(DosFile& file, uint32_t offset);
// Reads up to `count` bytes; returns the error, the count read in `*done`.
uint16_t FileRead(DosFile& file, void* destination, uint32_t count, uint32_t* done);
uint16_t FileWrite(DosFile& file, const void* source, uint32_t count);
uint16_t FileSize(DosFile& file, uint32_t* size);
uint16_t FileClose(DosFile& file);

// Checked forms: a failure ends the program through the run-time error exit.
void FileOpenChecked(DosFile& file, const char* name);
void FileCreateChecked(DosFile& file, const char* name);
void FileSeekChecked(DosFile& file, uint32_t offset);
// Reads exactly `count` bytes; a file that ends first is error 100.
void FileReadExact(DosFile& file, void* destination, uint32_t count);
// The same into the window at A000h from `windowOffset` on (cut at the window's end).
void FileReadExactToWindow(DosFile& file, uint32_t windowOffset, uint32_t count);
// Reads up to `count` bytes and returns how many came.
uint32_t FileReadChecked(DosFile& file, void* destination, uint32_t count);
void FileWriteChecked(DosFile& file, const void* source, uint32_t count);
uint32_t FileSizeChecked(DosFile& file);
void FileCloseChecked(DosFile& file);

// Finds a file of the current directory by name without regard to case; false when none.
// `path` receives the name as the directory spells it.
bool FindFileName(const char* name, char* path, uint32_t capacity);

// INT 21h AX=4B00h: runs a program file of the current directory with a command tail and
// waits for it; returns 0 or the DOS error number.
uint16_t DosExecute(const char* name, const char* tail);

// The words of the command tail: runs of characters above 20h.
int CommandWordCount();

void ResetDos();

constexpr int kMaxOpenFiles = 15;
