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

// The run-time error exit: ends at once with the error number, nothing restored.
[[noreturn]] void RunTimeError(int code);

// What the last failing device operation was, for the host to tell the user after a run-time
// error (the program itself says nothing).
void NoteFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
