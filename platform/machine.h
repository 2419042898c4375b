// The virtual PC's core: the attached host, the one clock, poll points, trace and the run-time
// error exit. What the hosts see of it is in platform/face.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/face.h"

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

// The run-time error exit: ends at once with the error number, nothing restored.
[[noreturn]] void RunTimeError(int code);

// What the last failing device operation was, for the host to tell the user after a run-time
// error (the program itself says nothing).
void NoteFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
