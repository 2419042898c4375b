// The drive's logic without its transport: the disc it holds, the play range and the position,
// on a clock that the caller passes in (real time in the service, the machine's time when the
// drive runs inside a program).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cddrive/disc.h"
#include "platform/cdrom.h"

namespace cd {

class DriveCore {
 public:
  // nullptr: the drive holds no disc.
  void Insert(std::shared_ptr<Disc> disc, uint64_t nowMicros);

  CdStatus Toc(uint64_t nowMicros, CdDiscInfo* info, bool* playing);
  // Plays `count` frames from the address `start`; a range outside the disc is cut to it.
  CdStatus Play(uint64_t nowMicros, uint32_t start, uint32_t count, bool* playing);
  CdStatus Stop(uint64_t nowMicros, bool* playing);
  bool Playing(uint64_t nowMicros) const;
  // The address that plays now (the range's end once it has played).
  uint32_t Position(uint64_t nowMicros) const;

  // What audio output pulls: the samples of the play from where it last pulled up to
  // `untilMicros` (capped at the range's end, or where STOP stopped), at most `maxFrames` of them;
  // with `wholeSectors` in whole sectors but for the range's last one, so that each read of a
  // sound file goes on where the last ended. `restarted` tells that a
  // PLAY, STOP or disc change came since the last pull, so queued audio is stale.
  struct Chunk {
    std::shared_ptr<Disc> disc;
    uint64_t fromSample = 0, toSample = 0;  // stereo frames from disc address 0
    bool restarted = false;
  };
  Chunk Pull(uint64_t untilMicros, uint32_t maxFrames, bool wholeSectors = false);

 private:
  uint64_t PlayedFrames(uint64_t nowMicros) const;  // stereo frames since the play started

  std::shared_ptr<Disc> disc_;
  uint32_t start_ = 0;      // disc address of the range
  uint64_t endFrames_ = 0;  // stereo frames of the range (cut short by STOP)
  uint64_t startedAt_ = 0;  // microseconds
  bool active_ = false;     // a range was started and not stopped
  uint64_t pulled_ = 0;     // stereo frames of the range given to the audio output
  bool restarted_ = false;
};

// Reads the samples of a chunk from its disc.
void ReadChunk(const DriveCore::Chunk& chunk, std::vector<int16_t>* samples);

}  // namespace cd
