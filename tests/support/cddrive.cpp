/*
 * Plays the part of a CD drive whose disc and play range depend on the machine's clock. Nothing
 * runs in the background: a due ejection or insertion takes effect when Disc, Play or Stop next
 * calls Check.
 */
#include "tests/support/cddrive.h"

void FakeDrive::Load(std::initializer_list<uint32_t> starts, uint32_t leadOut, uint8_t first) {
  disc = CdDiscInfo{};
  disc.first = first;
  uint8_t t = first;
  for (uint32_t s : starts) disc.tracks[t++].start = s;
  disc.last = static_cast<uint8_t>(t - 1);
  disc.leadOut = leadOut;
  hasDisc = true;
}

bool FakeDrive::Playing() const {
  return MachineMicros() < playingUntil;
}

CdStatus FakeDrive::Check() {
  if (!reachable) return CdStatus::NotReady;
  // Ejection is handled before insertion, so when both are due the new disc ends up in the drive.
  if (MachineMicros() >= ejectAt) {
    hasDisc = false;
    playingUntil = 0;
    ejectAt = kNever;
  }
  if (MachineMicros() >= insertAt) {
    hasDisc = true;
    insertAt = kNever;
  }
  return hasDisc ? CdStatus::Ready : CdStatus::NoDisc;
}

CdStatus FakeDrive::Disc(CdDiscInfo* info, bool* playing) {
  ++discQueries;
  // Called before the state is looked at, so this same query already sees what the hook changes.
  if (onDisc) onDisc();
  CdStatus s = Check();
  *playing = s == CdStatus::Ready && Playing();
  if (s == CdStatus::Ready) *info = disc;
  return s;
}

CdStatus FakeDrive::Play(uint32_t start, uint32_t count, bool* playing) {
  CdStatus s = Check();
  if (s == CdStatus::Ready) {
    ++plays;
    playStart = start;
    playCount = count;
    // Widened to 64 bits because 4295 frames, under a minute, would already overflow 32.
    playingUntil = MachineMicros() + uint64_t{count} * 1000000 / kCdFramesPerSecond;
  }
  *playing = s == CdStatus::Ready && Playing();
  return s;
}

CdStatus FakeDrive::Stop(bool* playing) {
  CdStatus s = Check();
  if (s == CdStatus::Ready) {
    ++stops;
    playingUntil = 0;
  }
  *playing = false;
  return s;
}
