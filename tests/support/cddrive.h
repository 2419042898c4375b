// A CD-ROM drive of the tests' own making, in the test's process, on the machine's clock.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/cdrom.h"
#include "platform/machine.h"

struct FakeDrive final : CdDrive {
  bool reachable = true;
  bool hasDisc = true;
  uint64_t insertAt = kNever;    // virtual time at which a disc goes in
  uint64_t ejectAt = kNever;     // and at which it comes out
  std::function<void()> onDisc;  // called at every table-of-contents query
  CdDiscInfo disc;
  uint64_t playingUntil = 0;  // virtual time at which the play range ends
  uint32_t playStart = 0, playCount = 0;
  int plays = 0, stops = 0, discQueries = 0;

  // A disc with tracks at these frame addresses (the first numbered `first`) and the lead-out.
  void Load(std::initializer_list<uint32_t> starts, uint32_t leadOut, uint8_t first = 1);
  // Frames of the range still to play.
  bool Playing() const;

  CdStatus Disc(CdDiscInfo* info, bool* playing) override;
  CdStatus Play(uint32_t start, uint32_t count, bool* playing) override;
  CdStatus Stop(bool* playing) override;

 private:
  CdStatus Check();
};

// mm:ss.ff as a frame address.
constexpr uint32_t Msf(uint32_t minute, uint32_t second, uint32_t frame) {
  return minute * 4500 + second * 75 + frame;
}
