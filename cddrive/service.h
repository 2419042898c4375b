// The drive service: one drive for the user's session, in a process of its own that outlives
// the programs, reached over a Unix socket in a private directory.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cddrive/client.h"
#include "cddrive/drive.h"
#include "cddrive/protocol.h"

namespace cd {

// The drive with what it holds, answering decoded requests; shared with the audio output and
// with the reading of a disc, which both run beside the service's loop.
struct DriveState {
  std::mutex mutex;
  std::condition_variable changed;  // a play began, stopped, or the service ends
  DriveCore drive;
  std::string source;             // what the drive holds ("empty" for nothing)
  std::string last;               // the disc inserted last, for inserting it again
  std::string problem;            // the last disc that could not be read, and why
  std::string audioProblem;       // no audio device, or a capture that cannot be written
  uint32_t volume = kFullVolume;  // percent, for what is handed to the output from now on
  bool inserting = false;         // a disc is being read: what needs it is answered Busy
  bool audioReady = false;        // the audio output has been opened (or has failed to)
  bool quit = false;

  // A whole insert at once: opens `source` (a sheet, a device, "empty", or "" for the disc
  // inserted last) and puts it in the drive; false and the reason when it cannot be read.
  bool Insert(const std::string& source, uint64_t nowMicros, std::string* error);
  // The two halves of an insert that runs beside the loop. Begin takes the disc out (the play
  // stops) and marks the drive busy, returning the name to open; Finish puts what was opened
  // in and returns the reply for the client that asked.
  std::string BeginInsert(const std::string& source, uint64_t nowMicros);
  std::vector<uint8_t> FinishInsert(Op op, const std::string& name, std::shared_ptr<Disc> disc,
                                    const std::string& error, uint64_t nowMicros);

  // Answers one packet as it came off the socket. An Insert or Eject that can be carried out is
  // not answered here: the reply comes back empty with the request in `change`, for the caller
  // to carry out (BeginInsert, the opening, FinishInsert) while it answers others.
  std::vector<uint8_t> Answer(const uint8_t* data, size_t size, bool truncated, uint64_t nowMicros,
                              Request* change);
};

struct ServiceOptions {
  std::string dir;
  std::string source;       // the disc to start with
  double idleSeconds = 60;  // no play and no client for this long: the service ends
  std::string capture;      // a WAV file that receives what plays instead of the speakers
  bool sound = true;        // false: the drive plays silently
  // SIGTERM, SIGINT and SIGHUP end the service cleanly (the service's own process); off where
  // the service runs inside another program.
  bool signals = false;
};

// Runs the service until it has been idle, told to end, or its socket is gone; returns the
// process's exit code. Returns 0 at once when another service already holds the directory and
// answers; one that holds it and does not answer is ended and replaced.
int RunService(const ServiceOptions& options);

}  // namespace cd
