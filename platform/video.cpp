#include "platform/video.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine.h"

uint8_t VideoMemory[kVideoMemorySize];
uint8_t* BankWindow = VideoMemory;
uint8_t TextBuffer[kTextColumns * kTextRows * 2];
uint8_t Dac[768];
DisplayState Display;
uint64_t VideoEpoch = 1;
uint64_t VideoLastWrite = 1;
uint64_t VideoBlockStamps[kVideoMemorySize >> kVideoBlockShift] = {};
size_t VideoDirtyFrom = kVideoMemorySize, VideoDirtyTo = 0;

void ClearVideoMemory() {
#ifndef NDEBUG
  // Debug builds check that no write went unnoted: outside the noted range all is zero.
  static const uint8_t kZero[4096] = {};
  auto checkZero = [](size_t from, size_t to) {
    for (size_t at = from; at < to; at += sizeof kZero) {
      size_t n = std::min(sizeof kZero, to - at);
      if (std::memcmp(VideoMemory + at, kZero, n) == 0) continue;
      while (VideoMemory[at] == 0) ++at;
      std::fprintf(stderr, "video memory written at %zx without a note\n", at);
      std::abort();
    }
  };
  checkZero(0, std::min<size_t>(VideoDirtyFrom, kVideoMemorySize));
  checkZero(std::max(VideoDirtyTo, std::min<size_t>(VideoDirtyFrom, kVideoMemorySize)),
            kVideoMemorySize);
#endif
  if (VideoDirtyFrom < VideoDirtyTo) {
    std::memset(VideoMemory + VideoDirtyFrom, 0, VideoDirtyTo - VideoDirtyFrom);
  }
  VideoDirtyFrom = kVideoMemorySize;
  VideoDirtyTo = 0;
  for (auto& stamp : VideoBlockStamps) stamp = VideoEpoch;
  VideoLastWrite = VideoEpoch;
}

namespace {

// Window onto a bank the card does not have: writes land here and are wiped at selection.
uint8_t offCardWindow[kBankSize];

constexpr uint64_t kFrameMicrosNum = 1000000;  // a frame lasts 1e6 / rate us
constexpr uint64_t kRetraceMicros = 64;  // the vertical sync: two lines at the end of each frame

// Colours of the 16 text attributes, and the DAC entries the attribute controller maps them to.
constexpr uint8_t kTextDacIndex[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
constexpr uint8_t kTextColours[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                         {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                         {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                         {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

void LoadTextPalette() {
  std::memset(Dac, 0, sizeof Dac);
  for (int c = 0; c < 16; ++c) std::memcpy(&Dac[kTextDacIndex[c] * 3], kTextColours[c], 3);
}

}  // namespace

void EnterTextMode() {
  Display.mode = 0x03;
  Display.kind = DisplayKind::Text;
  Display.width = 640;
  Display.height = 400;
  for (int i = 0; i < kTextColumns * kTextRows; ++i) {
    TextBuffer[2 * i] = ' ';
    TextBuffer[2 * i + 1] = 0x07;
  }
  Display.cursorRow = Display.cursorColumn = 0;
  Display.cursorVisible = true;
  Display.cursorStart = 14;
  Display.cursorEnd = 15;
  LoadTextPalette();
  ShowBank(0);
}

void EnterGraphicsMode(uint16_t mode, int width, int height) {
  Display.mode = mode;
  Display.kind = DisplayKind::Graphics;
  Display.width = width;
  Display.height = height;
  ClearVideoMemory();
  ShowBank(0);
}

void ShowBank(uint32_t bank) {
  Display.bank = bank;
  if (bank < kVideoMemorySize / kBankSize) {
    BankWindow = VideoMemory + bank * kBankSize;
  } else {
    std::memset(offCardWindow, 0, sizeof offCardWindow);
    BankWindow = offCardWindow;
  }
}

namespace {

// The first microsecond of the frame after the one that `micros` falls in.
uint64_t FrameEnd(uint64_t micros) {
  uint64_t rate = DisplayRefreshRate();
  uint64_t frame = micros * rate / kFrameMicrosNum;
  return ((frame + 1) * kFrameMicrosNum + rate - 1) / rate;
}

}  // namespace

int DisplayRefreshRate() {
  return Display.kind == DisplayKind::Graphics && Display.height == 480 ? 60 : 70;
}

bool InVerticalRetrace(uint64_t micros) {
  return FrameEnd(micros) - micros <= kRetraceMicros;
}

uint64_t NextRetraceEdge(uint64_t micros) {
  uint64_t next = FrameEnd(micros);
  uint64_t start = next - kRetraceMicros;
  return micros < start ? start : next;
}
