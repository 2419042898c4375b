/*
 * Sends requests to the CD-ROM driver through INT 2Fh and turns the answers into track tables. The
 * requests are built in far memory blocks that CdInit allocates, so CdInit has to run first.
 * CdSendRequest passes a block to the drive in CdDriveNumber; the caller then copies the status
 * word to RequestStatus, where the next request overwrites it. BuildTrackTable works from
 * DiscInfo, so CdGetDiscInfo must have filled that before.
 */
#include "cdaudio/cdrequests.h"

#include <cstring>

uint16_t RequestStatus = 0;
uint16_t CdDriveNumber = 0;
DiscRecord DiscInfo;
TrackEntry TrackTable[kTracks + 1];
RedBookAddress TrackLengths[kTracks + 1];

namespace {

// Request headers and control blocks, where the driver can reach them.
FarBlock ioctlHeader, playHeader, stopHeader, discBlock, trackBlock;

constexpr uint8_t kIoctlInput = 3, kPlayAudio = 0x84, kStopAudio = 0x85;

void PutWord(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutDword(uint8_t* p, uint32_t v) {
  PutWord(p, static_cast<uint16_t>(v));
  PutWord(p + 2, static_cast<uint16_t>(v >> 16));
}
uint16_t Word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

RedBookAddress ReadAddress(const uint8_t* p) {
  RedBookAddress a;
  a.frame = p[0];
  a.second = p[1];
  a.minute = p[2];
  a.reserved = p[3];
  return a;
}

// The 13 bytes every request starts with; the reserved bytes are left as they are.
void CommonHeader(uint8_t* h, uint8_t length, uint8_t command) {
  h[0] = length;
  h[1] = 0;
  h[2] = command;
  // Clears the status word, so a value read back after the call can't be left over from the
  // block's previous use.
  PutWord(h + 3, 0);
}

}  // namespace

void CdInstallCheck(uint16_t* count, uint16_t* firstDrive) {
  RegisterBlock r;
  r.ax = 0x1500;
  r.bx = 0;
  r.cx = 0;
  Intr(0x2F, r);
  *count = r.bx;
  *firstDrive = r.cx;
}

uint16_t CdGetVersion() {
  RegisterBlock r;
  r.ax = 0x150C;
  r.bx = 0;
  Intr(0x2F, r);
  return r.bx;
}

void CdSendRequest(const FarBlock& header) {
  RegisterBlock r;
  r.ax = 0x1510;
  r.es = header.segment;
  r.bx = header.offset;
  r.cx = CdDriveNumber;
  Intr(0x2F, r);
}

void CdInit() {
  ioctlHeader = AllocateFar(26);
  playHeader = AllocateFar(22);
  stopHeader = AllocateFar(13);
  discBlock = AllocateFar(8);
  trackBlock = AllocateFar(12);
  RequestStatus = 0;
  uint16_t count, first;
  CdInstallCheck(&count, &first);
  // Without a drive this is 0, the same as for A:, so a caller has to check the count from
  // CdInstallCheck itself.
  CdDriveNumber = count ? first : 0;
}

void CdIoctlInput(const FarBlock& buffer, uint16_t count) {
  uint8_t* h = ioctlHeader.bytes;
  CommonHeader(h, 26, kIoctlInput);
  h[13] = 0;
  // The far address is stored offset first, then segment, each low byte first. The count covers
  // the whole control block, including its code byte.
  PutWord(h + 14, buffer.offset);
  PutWord(h + 16, buffer.segment);
  PutWord(h + 18, count);
  PutWord(h + 20, 0);
  PutDword(h + 22, 0);
  CdSendRequest(ioctlHeader);
  RequestStatus = Word(h + 3);
}

void CdGetDiscInfo(DiscRecord* dest) {
  uint8_t* b = discBlock.bytes;
  // Code 10 asks for the disc's track range. The 7 bytes are the code, the first and last track
  // and the four-byte lead-out address.
  b[0] = 10;
  CdIoctlInput(discBlock, 7);
  dest->firstTrack = b[1];
  dest->lastTrack = b[2];
  dest->leadOut = ReadAddress(b + 3);
}

void CdGetTrackInfo(uint8_t track, TrackEntry* dest) {
  uint8_t* b = trackBlock.bytes;
  b[0] = 11;
  b[1] = track;
  CdIoctlInput(trackBlock, 11);
  dest->number = b[1];
  dest->start = ReadAddress(b + 2);
  dest->control = b[6];
}

void CdAudioPlay(RedBookAddress start, int32_t count) {
  uint8_t* h = playHeader.bytes;
  CommonHeader(h, 22, kPlayAudio);
  h[13] = 1;  // Red Book addressing
  h[14] = start.frame;
  h[15] = start.second;
  h[16] = start.minute;
  h[17] = start.reserved;
  PutDword(h + 18, static_cast<uint32_t>(count));
  CdSendRequest(playHeader);
  RequestStatus = Word(h + 3);
}

void CdAudioStop() {
  uint8_t* h = stopHeader.bytes;
  CommonHeader(h, 13, kStopAudio);
  CdSendRequest(stopHeader);
  RequestStatus = Word(h + 3);
}

// Only tracks 1-99 have entries; a driver that names others gets no room for them.
void BuildTrackTable() {
  int first = DiscInfo.firstTrack, last = DiscInfo.lastTrack;
  int from = first < 1 ? 1 : first;
  int to = last > kTracks ? kTracks : last;
  for (int t = from; t <= to; ++t) CdGetTrackInfo(static_cast<uint8_t>(t), &TrackTable[t]);
  // A track's end is the next entry's start, so all starts must be read before this loop. On a
  // disc with tracks 1-3 it sets the ends of 1 and 2, and the lead-out ends track 3.
  for (int t = from; t <= to - 1; ++t) TrackTable[t].end = TrackTable[t + 1].start;
  if (last >= 1 && last <= kTracks) TrackTable[last].end = DiscInfo.leadOut;
  for (int t = from; t <= to; ++t) {
    TrackLengths[t] =
        FramesToMsf(MsfToFrames(TrackTable[t].end) - MsfToFrames(TrackTable[t].start));
  }
}

// There are 75 frames to a second and 4500 to a minute: 2:03 and frame 10 gives 10 + 225 + 9000 =
// 9235.
int32_t MsfToFrames(RedBookAddress a) {
  return int32_t{a.frame} + 75 * int32_t{a.second} + 4500 * int32_t{a.minute};
}

// The inverse of MsfToFrames for counts from 0 up: 9235 gives frame 10, second 123 % 60 = 3 and
// minute 2.
RedBookAddress FramesToMsf(int32_t n) {
  RedBookAddress a;
  a.frame = static_cast<uint8_t>(n % 75);
  a.second = static_cast<uint8_t>(n / 75 % 60);
  a.minute = static_cast<uint8_t>(n / 4500);
  a.reserved = 0;
  return a;
}
