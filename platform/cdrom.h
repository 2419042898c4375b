// The CD-ROM drive that MSCDEX hands device requests to: its disc's table of contents and its
// audio play. There is one drive for the user's session; the host connects the machine to it.
#pragma once

#include <cstdint>

// Disc addresses and lengths are frame counts, 75 a second: minute * 4500 + second * 75 +
// frame. The first track of a disc starts at 150 (00:02.00), after its two-second pause.
constexpr uint32_t kCdFramesPerSecond = 75;
constexpr int kCdMaxTracks = 99;

// A track's control bits: the sub-channel's control nibble, in the high half of the byte that
// the track info request answers with.
constexpr uint8_t kCdPreEmphasis = 0x10;
constexpr uint8_t kCdCopyPermitted = 0x20;
constexpr uint8_t kCdDataTrack = 0x40;
constexpr uint8_t kCdFourChannels = 0x80;

struct CdTrackInfo {
  uint32_t start = 0;
  uint8_t control = 0;
};

struct CdDiscInfo {
  uint8_t first = 0, last = 0;
  uint32_t leadOut = 0;
  CdTrackInfo tracks[kCdMaxTracks + 1];  // by track number 1-99
};

enum class CdStatus : uint8_t {
  Ready,     // the request was carried out
  NoDisc,    // the drive holds no readable disc
  NotReady,  // the drive cannot be reached
};

struct CdDrive {
  virtual ~CdDrive() = default;
  // The disc's table of contents; `playing` tells whether audio plays now.
  virtual CdStatus Disc(CdDiscInfo* info, bool* playing) = 0;
  // Plays `count` frames from `start`; `playing` as after the request.
  virtual CdStatus Play(uint32_t start, uint32_t count, bool* playing) = 0;
  virtual CdStatus Stop(bool* playing) = 0;
  // The level of the drive's audio in percent, as the window's volume keys set it; a drive
  // without audio of its own ignores it.
  virtual void SetVolume(int percent) { (void)percent; }
};
