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

// The drive with what it holds, answering decoded requests; shared with the audio output.
struct DriveState {
  std::mutex mutex;
  std::condition_variable changed;  // a play began, stopped or the service ends
  DriveCore drive;
  std::string source;   // what the drive holds ("empty" for nothing)
  std::string last;     // the disc inserted last, for inserting it again
  std::string problem;  // the last problem met: a disc that could not be read, no audio device
  uint32_t volume = kFullVolume;  // percent, for what is handed to the output from now on
  bool quit = false;

  // Opens `source` (a sheet, a device, or "empty") and puts it in the drive.
  bool Insert(const std::string& source, uint64_t nowMicros, std::string* error);
  // Answers one packet as it came off the socket.
  std::vector<uint8_t> Answer(const uint8_t* data, size_t size, bool truncated, uint64_t nowMicros);
};

struct ServiceOptions {
  std::string dir;
  std::string source;       // the disc to start with
  double idleSeconds = 60;  // no play and no client for this long: the service ends
  std::string capture;      // a WAV file that receives what plays instead of the speakers
  bool sound = true;        // false: the drive plays silently
};

// Runs the service until it has been idle; returns the process's exit code. Returns 0 at once
// when another service already holds the directory.
int RunService(const ServiceOptions& options);

}  // namespace cd
