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
  // A tone of `micros` over whatever the speaker sounds, which sounds on after it (the BIOS's
  // beep); none on a host without sound.
  virtual void Beep(uint32_t /*hz*/, uint32_t /*micros*/) {}
  // Opens a regular file for the DOS layer, for reading or for writing from the start, without
  // waiting on it and closed for child programs. nullptr with an errno value, or -1 for
  // something that is not a regular file, in `*error`; `*size` is the size at the open. Every
  // host opens them with OpenRegularFile (platform/host/files.h).
  virtual std::FILE* OpenFile(const std::string& path, bool write, int* error, uint64_t* size) = 0;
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

// The machine idles by itself: a program that asks a device the same question and gets the
// same answer again and again, with nothing else happening, waits on that device. After a few
// such polls in a row the machine lets time run to the first moment an answer can change (the
// host sleeps, input wakes it). Anything a program does that changes what it, or the user, can
// see is progress and ends such a run, so a program that works between its polls never idles.
// The services count it themselves, each at the one place where it changes the device, so no
// program keeps idle bookkeeping of its own.
//
// Polls, each a PollPoint (changed: the answer differs from the last; when it can change by
// itself):
//   KeyPressed and the wait of ReadKey (INT 16h 01h, 00h), Int33h_GetState (INT 33h 0003h),
//   the retrace bit of port 3DAh, BiosTicks, DosGetDate and DosGetTime, a CD-ROM request that
//   asks (IOCTL input: changed when the drive's answer differs from the last).
// Progress, each through NoteProgress():
//   a key taken from the BIOS buffer (ReadKey, ReadLine, EmptyKeyboardBuffer);
//   the card: a byte, run or block written through the window (WindowWrite, WindowFill,
//   WindowStore, a DOS read into the window), the text buffer written (TextWrite, TextMove, the
//   text screen's output, ClrScr, DelLine), a mode set, a bank shown, the cursor's shape or
//   place, a DAC block loaded;
//   a port written (OutPort, OutPortWord: DAC entries, VGA and chipset registers), a DAC entry
//   read back (it moves the read index), CLI and STI;
//   a DOS file opened, created, sought, read, written or closed, a program run;
//   the mouse driver reset, moved or limited; a tone started or stopped;
//   a CD-ROM request that acts (PLAY AUDIO, STOP AUDIO).
// Neither: what only reads (a file's size, a name looked up, the video mode, the card's memory,
// ports other than 3DAh and 3C9h, ReadClock, the command tail, WhereX and WhereY), the text
// attribute (the run-time library's own), conventional memory taken and given back. Delay
// waits by itself.
void PollPoint(bool changed, uint64_t nextChange);
void NoteProgress();

// Device time spent by a BIOS call or a port access.
void SpendTime(uint64_t micros);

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
