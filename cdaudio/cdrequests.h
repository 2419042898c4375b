// The CD player's access to the CD-ROM drive: MSCDEX calls, device requests, and the disc's
// table of tracks with their starts, ends and lengths.
#pragma once

#include <cstdint>

#include "platform/intr.h"

// A disc address: frame (0-74), second (0-59), minute, 0; one 32-bit word to the driver, frame
// in the low byte. Track lengths have the same shape.
struct RedBookAddress {
  uint8_t frame = 0, second = 0, minute = 0, reserved = 0;
};

// Lowest and highest track and the start of the lead-out.
struct DiscRecord {
  uint8_t firstTrack = 0, lastTrack = 0;
  RedBookAddress leadOut;
};

struct TrackEntry {
  uint8_t number = 0;
  RedBookAddress start;
  uint8_t control = 0;  // 40h: a data track
  RedBookAddress end;   // next track's start, or the lead-out
};

constexpr int kTracks = 99;
constexpr uint8_t kDataTrack = 0x40;

// Module state, zero at program start.
extern uint16_t RequestStatus;  // status word of the last request
extern uint16_t CdDriveNumber;  // 0 = A:
extern DiscRecord DiscInfo;
extern TrackEntry TrackTable[kTracks + 1];        // by track number 1-99
extern RedBookAddress TrackLengths[kTracks + 1];  // by track number 1-99

// INT 2Fh AX=1500h: drive letters and the first one.
void CdInstallCheck(uint16_t* count, uint16_t* firstDrive);
// INT 2Fh AX=150Ch: major in the high byte; 0 from an extension older than 2.0.
uint16_t CdGetVersion();
// INT 2Fh AX=1510h with the header at its far address and the drive in CX.
void CdSendRequest(const FarBlock& header);

void CdInit();
void CdIoctlInput(const FarBlock& buffer, uint16_t count);
void CdGetDiscInfo(DiscRecord* dest);
void CdGetTrackInfo(uint8_t track, TrackEntry* dest);
void CdAudioPlay(RedBookAddress start, int32_t count);
void CdAudioStop();
void BuildTrackTable();

int32_t MsfToFrames(RedBookAddress a);
RedBookAddress FramesToMsf(int32_t n);
