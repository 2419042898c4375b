#include "platform/video.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine.h"

namespace {

uint8_t memory[kVideoMemorySize];
// The bank shown, as an offset into the card's memory; kNoBank for a bank beyond it.
constexpr uint32_t kNoBank = ~0u;
uint32_t windowBase = 0;
// What a window onto a bank the card does not have reads.
const uint8_t offCardWindow[kBankSize] = {};

// The bytes written since the memory was last cleared lie in [dirtyFrom, dirtyTo), so that a
// clear wipes only those (most mode sets find the card's memory untouched).
size_t dirtyFrom = kVideoMemorySize, dirtyTo = 0;

// When each 256-byte block was last written: the stamp of the writes since the window host's
// last look, which each look moves on.
uint64_t videoEpoch = 1;
uint64_t videoLastWrite = 1;
uint64_t blockStamps[kVideoMemorySize >> kVideoBlockShift] = {};
uint8_t textCells[kTextBufferBytes];

// Bytes moved through the window one at a time, for the bus's time.
uint32_t busAccesses = 0;
void BusTime() {
  if ((++busAccesses & 1023) == 0) SpendTime(100);
}

void NoteWritten(size_t from, size_t length) {
  NoteProgress();
  const size_t last = from + length - 1;
  for (size_t b = from >> kVideoBlockShift; b <= last >> kVideoBlockShift; ++b) {
    blockStamps[b] = videoEpoch;
  }
  videoLastWrite = videoEpoch;
  if (from < dirtyFrom) dirtyFrom = from;
  if (last + 1 > dirtyTo) dirtyTo = last + 1;
}

// The part of a window write that lands on the card: its offset in the card's memory and its
// length, or false when nothing does.
bool Landing(uint32_t offset, uint32_t* count, size_t* at) {
  if (windowBase == kNoBank || offset >= kBankSize) return false;
  if (*count > kBankSize - offset) *count = kBankSize - offset;
  if (*count == 0) return false;
  *at = size_t{windowBase} + offset;
  return true;
}

}  // namespace

const uint8_t (&VideoMemory)[kVideoMemorySize] = memory;
const uint8_t* BankWindow = memory;
const uint8_t (&TextBuffer)[kTextBufferBytes] = textCells;
uint8_t Dac[768];
DisplayState Display;

const DisplayState& CardDisplay() {
  return Display;
}
const uint8_t* CardDac() {
  return Dac;
}
const uint8_t* CardText() {
  return TextBuffer;
}
const uint8_t* CardMemory() {
  return memory;
}

uint64_t CardLook() {
  return ++videoEpoch;
}
uint64_t CardLastWrite() {
  return videoLastWrite;
}
bool CardWrittenSince(size_t from, size_t length, uint64_t since) {
  if (length == 0 || from >= kVideoMemorySize) return false;
  if (length > kVideoMemorySize - from) length = kVideoMemorySize - from;
  for (size_t b = from >> kVideoBlockShift; b <= (from + length - 1) >> kVideoBlockShift; ++b) {
    if (blockStamps[b] >= since) return true;
  }
  return false;
}

void WindowWrite(uint32_t offset, uint8_t value) {
  BusTime();
  uint32_t count = 1;
  size_t at;
  if (!Landing(offset, &count, &at)) return;
  memory[at] = value;
  NoteWritten(at, 1);
}

uint8_t WindowRead(uint32_t offset) {
  BusTime();
  return BankWindow[offset % kBankSize];
}

void WindowFill(uint32_t offset, uint8_t value, uint32_t count) {
  size_t at;
  if (!Landing(offset, &count, &at)) return;
  std::memset(memory + at, value, count);
  NoteWritten(at, count);
}

void WindowStore(uint32_t offset, const void* bytes, uint32_t count) {
  size_t at;
  if (!Landing(offset, &count, &at)) return;
  std::memcpy(memory + at, bytes, count);
  NoteWritten(at, count);
}

void TextWrite(uint32_t offset, uint8_t value) {
  if (offset >= kTextBufferBytes) return;
  textCells[offset] = value;
  NoteProgress();
}

void TextMove(uint32_t to, uint32_t from, uint32_t count) {
  if (to >= kTextBufferBytes || from >= kTextBufferBytes) return;
  count = std::min({count, kTextBufferBytes - to, kTextBufferBytes - from});
  std::memmove(textCells + to, textCells + from, count);
  NoteProgress();
}

void ClearVideoMemory() {
  NoteProgress();
  if (dirtyFrom < dirtyTo) std::memset(memory + dirtyFrom, 0, dirtyTo - dirtyFrom);
  dirtyFrom = kVideoMemorySize;
  dirtyTo = 0;
  for (auto& stamp : blockStamps) stamp = videoEpoch;
  videoLastWrite = videoEpoch;
}

namespace {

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
    textCells[2 * i] = ' ';
    textCells[2 * i + 1] = 0x07;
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

void ResetCard() {
  busAccesses = 0;
  ClearVideoMemory();
  EnterTextMode();
}

void ShowBank(uint32_t bank) {
  NoteProgress();
  Display.bank = bank;
  if (bank < kVideoMemorySize / kBankSize) {
    windowBase = bank * kBankSize;
    BankWindow = memory + windowBase;
  } else {
    windowBase = kNoBank;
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
