#include "platform/mscdex.h"

#include <cstdio>
#include <cstring>

#include "platform/cdrom.h"
#include "platform/intr.h"
#include "platform/machine.h"

namespace {

// Commands of the request header.
constexpr uint8_t kIoctlInput = 3;
constexpr uint8_t kPlayAudio = 0x84;
constexpr uint8_t kStopAudio = 0x85;
// Header lengths the commands need.
constexpr uint8_t kIoctlLength = 26;
constexpr uint8_t kPlayLength = 22;
constexpr uint8_t kStopLength = 13;
// IOCTL input control codes.
constexpr uint8_t kAudioDiscInfo = 10;
constexpr uint8_t kAudioTrackInfo = 11;
// Bytes of the answer the control codes give, the code included.
constexpr uint16_t kInfoBytes = 7;

// What the last request looked like and got, to tell a polling loop from progress.
uint8_t lastAnswer[16];

uint16_t Word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Dword(const uint8_t* p) {
  return uint32_t{Word(p)} | uint32_t{Word(p + 2)} << 16;
}
void PutWord(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// A frame count as a Red Book address: frame, second, minute, 0.
void PutRedBook(uint8_t* p, uint32_t frames) {
  p[0] = static_cast<uint8_t>(frames % 75);
  p[1] = static_cast<uint8_t>(frames / 75 % 60);
  p[2] = static_cast<uint8_t>(frames / 4500);
  p[3] = 0;
}

uint16_t Failed(uint8_t code) {
  return static_cast<uint16_t>(kCdError | kCdDone | code);
}

uint16_t Answered(CdStatus status, bool playing) {
  if (status != CdStatus::Ready) return Failed(kCdNotReady);
  return playing ? kCdDone | kCdBusy : kCdDone;
}

struct Request {
  uint8_t* header;
  uint8_t length, command;
  uint16_t status;
  char trace[64];
  uint8_t answer[sizeof lastAnswer];
};

void IoctlInput(CdDrive* drive, Request* q) {
  uint8_t* h = q->header;
  uint16_t count = Word(h + 18);
  uint8_t* block = count ? FarPointer(Word(h + 16), Word(h + 14), count) : nullptr;
  if (!block) {
    q->status = Failed(kCdGeneralFailure);
    std::strcpy(q->trace, "info -");
    return;
  }
  uint8_t code = block[0];
  q->answer[1] = code;
  if (code != kAudioDiscInfo && code != kAudioTrackInfo) {
    q->status = Failed(kCdUnknownCommand);
    std::snprintf(q->trace, sizeof q->trace, "info %u", code);
    return;
  }
  uint8_t track = block[1];
  if (code == kAudioDiscInfo) {
    std::snprintf(q->trace, sizeof q->trace, "info %u", code);
  } else {
    std::snprintf(q->trace, sizeof q->trace, "info %u %u", code, track);
  }
  if (count < kInfoBytes) {
    q->status = Failed(kCdBadLength);
    return;
  }
  CdDiscInfo disc;
  bool playing = false;
  CdStatus status = drive->Disc(&disc, &playing);
  q->status = Answered(status, playing);
  if (q->status & kCdError) return;
  if (code == kAudioDiscInfo) {
    block[1] = disc.first;
    block[2] = disc.last;
    PutRedBook(block + 3, disc.leadOut);
  } else if (track < 1 || track > kCdMaxTracks || track < disc.first || track > disc.last) {
    q->status = Failed(kCdSectorNotFound);
    return;
  } else {
    PutRedBook(block + 2, disc.tracks[track].start);
    block[6] = disc.tracks[track].control;
  }
  std::memcpy(q->answer + 2, block + 1, 6);
}

void PlayAudio(CdDrive* drive, Request* q) {
  uint8_t* h = q->header;
  uint8_t mode = h[13];
  uint32_t count = Dword(h + 18);
  uint32_t start;
  if (mode == 1) {
    if (h[14] >= 75 || h[15] >= 60) {
      std::snprintf(q->trace, sizeof q->trace, "play %02u:%02u.%02u %u", h[16], h[15], h[14],
                    count);
      q->status = Failed(kCdSectorNotFound);
      return;
    }
    start = h[16] * 4500u + h[15] * 75u + h[14];
  } else if (mode == 0) {
    // High Sierra addressing: sectors counted from the end of the first two seconds.
    start = Dword(h + 14) + 150;
  } else {
    std::snprintf(q->trace, sizeof q->trace, "play mode %u", mode);
    q->status = Failed(kCdUnknownCommand);
    return;
  }
  std::snprintf(q->trace, sizeof q->trace, "play %02u:%02u.%02u %u", start / 4500, start / 75 % 60,
                start % 75, count);
  std::memcpy(q->answer + 1, h + 13, 9);
  CdDiscInfo disc;
  bool playing = false;
  CdStatus status = drive->Disc(&disc, &playing);
  q->status = Answered(status, playing);
  if (q->status & kCdError) return;
  if (start >= disc.leadOut) {
    q->status = Failed(kCdSectorNotFound);
    return;
  }
  // A range past the lead-out plays to the end of the disc.
  if (count > disc.leadOut - start) count = disc.leadOut - start;
  status = drive->Play(start, count, &playing);
  q->status = Answered(status, playing);
}

void StopAudio(CdDrive* drive, Request* q) {
  std::strcpy(q->trace, "stop");
  bool playing = false;
  CdStatus status = drive->Stop(&playing);
  q->status = Answered(status, playing);
}

void DeviceRequest(CdDrive* drive, RegisterBlock& r) {
  Request q{};
  q.header = FarPointer(r.es, r.bx, kStopLength);
  if (!q.header) {
    // Nowhere to put a status: the request is refused as a bad drive would be.
    r.flags |= kCarryFlag;
    r.ax = 0x000F;
    Trace("cd request -");
    return;
  }
  q.length = q.header[0];
  q.command = q.header[2];
  q.answer[0] = q.command;
  uint8_t need = q.command == kIoctlInput  ? kIoctlLength
                 : q.command == kPlayAudio ? kPlayLength
                                           : kStopLength;
  if (r.cx != kMscdexFirstDrive) {
    // Not a CD-ROM drive letter: MSCDEX refuses it, and the header says so too.
    r.flags |= kCarryFlag;
    r.ax = 0x000F;
    std::snprintf(q.trace, sizeof q.trace, "request %02x unit %u", q.command, r.cx);
    q.status = Failed(kCdUnknownUnit);
  } else if (q.command != kIoctlInput && q.command != kPlayAudio && q.command != kStopAudio) {
    std::snprintf(q.trace, sizeof q.trace, "request %02x", q.command);
    q.status = Failed(kCdUnknownCommand);
  } else if (q.length < need || !FarPointer(r.es, r.bx, need)) {
    std::snprintf(q.trace, sizeof q.trace, "request %02x length %u", q.command, q.length);
    q.status = Failed(kCdBadLength);
  } else {
    r.flags &= static_cast<uint16_t>(~kCarryFlag);
    if (q.command == kIoctlInput) {
      IoctlInput(drive, &q);
    } else if (q.command == kPlayAudio) {
      NoteProgress();
      PlayAudio(drive, &q);
    } else {
      NoteProgress();
      StopAudio(drive, &q);
    }
  }
  PutWord(q.header + 3, q.status);
  Trace("cd %s %04X", q.trace, q.status);
  PutWord(q.answer + 11, q.status);
  bool changed = std::memcmp(q.answer, lastAnswer, sizeof lastAnswer) != 0;
  std::memcpy(lastAnswer, q.answer, sizeof lastAnswer);
  SpendTime(kCdRequestMicros);
  PollPoint(changed, MachineMicros() + kCdRecheckMicros);
}

bool Mscdex(RegisterBlock& r) {
  if ((r.ax >> 8) != 0x15) return false;
  CdDrive* drive = CurrentHost().Drive();
  if (!drive) return false;  // no extension: the registers stay as they were
  switch (r.ax) {
    case 0x1500:
      r.bx = 1;
      r.cx = kMscdexFirstDrive;
      return true;
    case 0x150C:
      // Before 2.0 the call was not there and BX comes back as it went in.
      if (Settings().mscdexVersion >= 0x0200) r.bx = Settings().mscdexVersion;
      return true;
    case 0x1510:
      DeviceRequest(drive, r);
      return true;
  }
  return false;
}

}  // namespace

void InstallMscdex() {
  std::memset(lastAnswer, 0, sizeof lastAnswer);
  InstallMultiplexHandler(Mscdex);
}
