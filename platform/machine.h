// The virtual PC's core: the attached host, the one clock, poll points, trace and program end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct CdDrive;

// Settings of the virtual PC, filled by the host from its environment.
struct MachineSettings {
  bool vesa = true;         // the card has a VESA BIOS
  bool mouse = true;        // a mouse driver is installed
  int svga = 0;             // chipset of the card (1-26), 0 = the default one
  std::string commandTail;  // the program's command tail, as DOS passes it
  std::string tracePath;    // trace of platform events, empty = none
  // Where the programs' files are written, and read first; empty = the current directory.
  std::string dataDirectory;
  bool speed1997 = false;           // drawings take the time a machine of 1997 took
  uint16_t mscdexVersion = 0x0217;  // the CD-ROM extension's version, major in the high byte
  // Date and time of day when the machine starts.
  int year = 1997, month = 3, day = 5;
  int hour = 9, minute = 5, second = 7;
  uint32_t microsecond = 0;
};

// A host shows the machine, feeds it input and gives it its clock.
struct Host {
  virtual ~Host() = default;
  // Virtual time since the machine started, in microseconds.
  virtual uint64_t Micros() = 0;
  // Input, scripted events and presentation; called at every poll point.
  virtual void Poll() = 0;
  // The program waits on a device: let time run up to untilMicros, or less when input arrives.
  virtual void Idle(uint64_t untilMicros) = 0;
  // Time that a device operation takes (BIOS calls, port I/O).
  virtual void Spend(uint64_t micros) = 0;
  virtual void Tone(uint32_t hz) = 0;
  virtual void Silence() = 0;
  // Opens a regular file for the DOS layer, for reading or for writing from the start, without
  // waiting on it and closed for child programs. nullptr with an errno value, or -1 for
  // something that is not a regular file, in `*error`; `*size` is the size at the open. Every
  // host opens them with OpenRegularFile (platform/host/files.h), where a file for writing is
  // made beside its target and takes its place when it is closed.
  virtual std::FILE* OpenFile(const std::string& path, bool write, int* error, uint64_t* size) = 0;
  // Closes a stream of OpenFile: a file written is kept when `keep` (all its writes went
  // through), or dropped so that what was there stays. 0 or the errno value of what failed.
  virtual int CloseFile(std::FILE* stream, bool keep) = 0;
  // Starts a program file and waits for it; false when it cannot be started.
  virtual bool Execute(const std::string& path, const std::string& tail) = 0;
  // The program has ended with `code`; the machine still shows its last screen.
  virtual void Ended(int /*code*/) {}
  // The CD-ROM drive behind MSCDEX; nullptr on a PC without the extension.
  virtual CdDrive* Drive() { return nullptr; }
};

// Thrown by `EndProgram` and caught by the host's entry.
struct ProgramExit {
  int code;
};

constexpr uint64_t kNever = ~uint64_t{0};

void AttachHost(Host* host, const MachineSettings& settings);
void DetachHost();
Host& CurrentHost();
const MachineSettings& Settings();

uint64_t MachineMicros();

// A device query: `changed` tells whether its answer differs from the last one, `nextChange`
// when it could change next by itself. Repeated unchanged queries let the machine idle.
void PollPoint(bool changed, uint64_t nextChange);

// Device time spent by a BIOS call or a port access.
void SpendTime(uint64_t micros);

// Counts what the program computes and draws between its device queries (pixel accesses), so
// that checks made between pieces of work are not taken for a program waiting on a device. The
// work also takes machine time: 100 us for every 1024 pixels, so that a drawing lasts a while
// and input can arrive during it.
extern uint32_t WorkCount;
inline void NoteWork() {
  if ((++WorkCount & 1023) == 0) SpendTime(100);
}

// One line of the platform trace: "T=<virtual ms> <event>".
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// DOS terminate with an exit code.
[[noreturn]] void EndProgram(int code);
// The run-time error exit: ends at once with the error number, nothing restored.
[[noreturn]] void RunTimeError(int code);

// What the last failing device operation was, for the host to tell the user after a run-time
// error (the program itself says nothing).
void NoteFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The run-time error the program ended with (0 for none) and its failure.
int RunTimeErrorCode();
const char* LastFailure();
