// All a host may touch of the virtual PC: its settings and power, the Host interface that the
// machine calls, the run of a program, the input feeds, the clock, and a read-only view of the
// card. The hosts include this header and nothing else of platform/.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cdrom.h"

// Settings of the virtual PC, filled by the host from its environment.
struct MachineSettings {
  bool vesa = true;         // the card has a VESA BIOS
  bool mouse = true;        // a mouse driver is installed
  int svga = 0;             // chipset of the card (1-26), 0 = the default one
  std::string commandTail;  // the program's command tail, as DOS passes it
  std::string tracePath;    // trace of platform events, empty = none
  // Where the programs' files are written, and read first; empty = the current directory.
  std::string dataDirectory;
  // Where the program files that a program starts are found before the current directory, for
  // an install that keeps its programs apart from the data; empty = none.
  std::string programDirectory;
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
  // host opens them with OpenRegularFile (host/core/files.h), where a file for writing is made
  // beside its target and takes its place when it is closed.
  virtual std::FILE* OpenFile(const std::string& path, bool write, int* error, uint64_t* size) = 0;
  // Closes a stream of OpenFile: a file written is kept when `keep` (all its writes went
  // through), or dropped so that what was there stays. 0 or the errno value of what failed.
  virtual int CloseFile(std::FILE* stream, bool keep) = 0;
  // The names of the entries of a folder, for DOS to find a file by its name; false when the
  // folder cannot be read.
  virtual bool ListFolder(const std::string& folder, std::vector<std::string>* names) = 0;
  // Starts a program file and waits for it; false when it cannot be started.
  virtual bool Execute(const std::string& path, const std::string& tail) = 0;
  // The program has ended with `code`; the machine still shows its last screen.
  virtual void Ended(int /*code*/) {}
  // The CD-ROM drive behind MSCDEX; nullptr on a PC without the extension.
  virtual CdDrive* Drive() { return nullptr; }
};

// Thrown by `EndProgram` and caught by RunProgram.
struct ProgramExit {
  int code;
};

constexpr uint64_t kNever = ~uint64_t{0};

// Power: the whole virtual PC switched on with a host attached, and off.
void PowerOn(Host* host, const MachineSettings& settings);
void PowerOff();

// Runs a program on the machine until it ends, however it ends; its exit code. The speaker is
// silenced after it, as whoever ended a program on DOS left it.
int RunProgram(void (*program)());
// A companion run on the same machine (the page's module), with `commandTail` as its command
// line; the parent's settings come back after it.
int RunChildProgram(void (*program)(), const std::string& commandTail);
// DOS terminate with an exit code, also for the host (a closed window ends the program).
[[noreturn]] void EndProgram(int code);
// The run-time error the program ended with (0 for none), and what the failing device operation
// was, for the host to tell the user (the program itself says nothing).
int RunTimeErrorCode();
const char* LastFailure();

// Input: the mouse at screen pixel (x, y) and its buttons (bit 0 left, bit 1 right); how many
// times the program has asked for the state, so that a host shows each press and release to it
// at least once.
void MouseHostMove(int x, int y);
void MouseHostButtons(uint16_t buttons);
uint32_t MouseStateReads();
// A key word (scan code << 8 | character) into the BIOS buffer; false when the buffer is full,
// which drops it with the BIOS's beep, as a PC does. The buffer holds 15 keys, as the BIOS's 16
// words with one kept free.
bool KeyboardHostPush(uint16_t key);
bool KeyboardHostFull();
// Ctrl-Break: empties the buffer and is pending until the program meets it.
void KeyboardHostBreak();

// The machine's date and time of day now.
struct DosDate {
  uint16_t year, month, day, dayOfWeek;  // day of week 0 = Sunday
};
struct DosTime {
  uint16_t hour, minute, second, hundredths;
};
void ReadClock(DosDate* date, DosTime* time);

// The card, read-only.
constexpr uint32_t kVideoMemorySize = 1u << 20;  // 1 MiB on the card
constexpr uint32_t kBankSize = 65536;
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr uint32_t kTextBufferBytes = kTextColumns * kTextRows * 2;
constexpr size_t kDacBytes = 768;

enum class DisplayKind { Text, Graphics };
struct DisplayState {
  uint16_t mode = 0x03;  // BIOS or VESA mode number
  DisplayKind kind = DisplayKind::Text;
  int width = 640, height = 400;  // pixels (text: 80 x 25 cells of 8 x 16)
  uint32_t bank = 0;              // bank shown in the window
  uint8_t cursorRow = 0, cursorColumn = 0;
  bool cursorVisible = true;
  uint8_t cursorStart = 14, cursorEnd = 15;
};

// What the display shows now.
const DisplayState& CardDisplay();
// 256 DAC entries of 6-bit red, green, blue.
const uint8_t* CardDac();
// The colour text buffer at B800h: a character and an attribute byte for each of 80 x 25 cells.
const uint8_t* CardText();
// The card's memory; the first 307200 bytes are the 640 x 480 picture.
const uint8_t* CardMemory();
// The card's 8 x 16 text-mode character set, code page 852.
const std::array<uint8_t, 4096>& CardTextFont();

// What was written since a look: every write stamps the 256-byte blocks it touched. A look
// returns the stamp that writes from then on carry, so that the next look compares only what
// was written since (nothing at all when nobody wrote).
constexpr uint32_t kVideoBlockShift = 8;
uint64_t CardLook();
// The stamp of the latest write.
uint64_t CardLastWrite();
// Whether any of `length` bytes from offset `from` was written with a stamp of `since` or later.
bool CardWrittenSince(size_t from, size_t length, uint64_t since);
