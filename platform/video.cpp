#include "platform/video.h"

#include <cstring>

#include "platform/machine.h"
#include "platform/svga.h"

uint8_t VideoMemory[kVideoMemorySize];
uint8_t* BankWindow = VideoMemory;
uint8_t TextBuffer[kTextColumns * kTextRows * 2];
uint8_t Dac[768];
DisplayState Display;
VideoCallCounts VideoCalls;

namespace {

// Window onto a bank the card does not have: writes land here and are wiped at selection.
uint8_t offCardWindow[kBankSize];

constexpr uint64_t kFrameMicrosNum = 1000000;  // a frame lasts 1e6 / 70 us
constexpr uint64_t kFrameRate = 70;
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

void EnterText() {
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

void EnterGraphics(uint16_t mode, int width, int height) {
  Display.mode = mode;
  Display.kind = DisplayKind::Graphics;
  Display.width = width;
  Display.height = height;
  std::memset(VideoMemory, 0, sizeof VideoMemory);
  ShowBank(0);
}

// The chipset's own 640 x 480 x 256 mode on a card without a VESA BIOS.
void EnterChipsetMode(uint16_t mode) {
  EnterGraphics(mode, 640, 480);
  SvgaModeEntered();
  Trace("mode %x", mode);
}

}  // namespace

void ResetVideo() {
  VideoCalls = VideoCallCounts{};
  std::memset(VideoMemory, 0, sizeof VideoMemory);
  EnterText();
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

void Int10h_SetMode(uint8_t mode) {
  Int10h_SetModeRegisters(mode, 0);
}

void Int10h_SetModeRegisters(uint16_t ax, uint16_t bx) {
  SpendTime(kVideoBiosMicros);
  ++VideoCalls.modeSet;
  uint16_t chipsetMode;
  if (SvgaIsModeCall(ax, bx, &chipsetMode)) {
    EnterChipsetMode(chipsetMode);
    return;
  }
  if ((ax >> 8) != 0) return;  // only function 00h on a card of this kind
  uint8_t mode = ax & 0x7F;
  switch (mode) {
    case 0x03:
      EnterText();
      break;
    case 0x13:
      EnterGraphics(0x13, 320, 200);
      break;
    default:
      return;  // a mode this card does not know: nothing changes
  }
  Trace("mode %x", mode);
}

uint8_t Int10h_GetMode() {
  SpendTime(kVideoBiosMicros);
  return Display.mode <= 0xFF ? static_cast<uint8_t>(Display.mode) : 0x03;
}

void Int10h_SetCursorShape(uint8_t ch, uint8_t cl) {
  SpendTime(kVideoBiosMicros);
  Display.cursorVisible = (ch & 0x20) == 0 && (ch & 0x1F) <= (cl & 0x1F);
  Display.cursorStart = ch & 0x1F;
  Display.cursorEnd = cl & 0x1F;
}

void Int10h_SetCursorPosition(uint8_t row, uint8_t column) {
  Display.cursorRow = row;
  Display.cursorColumn = column;
}

void Int10h_SetDacBlock(uint16_t first, uint16_t count, const uint8_t* rgb) {
  SpendTime(kVideoBiosMicros + count * 3 * kDacWriteMicros);
  ++VideoCalls.dacBlock;
  for (uint32_t i = 0; i < count && first + i < 256; ++i) {
    for (int c = 0; c < 3; ++c) Dac[(first + i) * 3 + c] = rgb[i * 3 + c] & 0x3F;
  }
  Trace("dac");
}

uint16_t Int10h_VesaGetMode(uint16_t* bx) {
  SpendTime(kVideoBiosMicros);
  if (!Settings().vesa) return 0x4F03;  // no VESA BIOS: AX comes back unchanged
  *bx = Display.mode;
  return 0x004F;
}

uint16_t Int10h_VesaSetMode(uint16_t bx) {
  SpendTime(kVideoBiosMicros);
  ++VideoCalls.modeSet;
  if (!Settings().vesa) {
    if (!SvgaIsVesaModeCall(bx)) return 0x4F02;
    EnterChipsetMode(0x101);  // an S3 card's own BIOS sets this one mode
    return 0x004F;
  }
  if ((bx & 0x1FF) != 0x101) return 0x014F;
  EnterGraphics(0x101, 640, 480);
  Trace("mode 101");
  return 0x004F;
}

uint16_t Int10h_VesaSetWindow(uint8_t window, uint16_t position) {
  SpendTime(kVideoBiosMicros);
  ++VideoCalls.vesaWindow;
  if (!Settings().vesa) return 0x4F05;
  if (window > 1) return 0x014F;
  ShowBank(position);
  return 0x004F;
}

namespace {

// The first microsecond of the frame after the one that `micros` falls in.
uint64_t FrameEnd(uint64_t micros) {
  uint64_t frame = micros * kFrameRate / kFrameMicrosNum;
  return ((frame + 1) * kFrameMicrosNum + kFrameRate - 1) / kFrameRate;
}

}  // namespace

bool InVerticalRetrace(uint64_t micros) {
  return FrameEnd(micros) - micros <= kRetraceMicros;
}

uint64_t NextRetraceEdge(uint64_t micros) {
  uint64_t next = FrameEnd(micros);
  uint64_t start = next - kRetraceMicros;
  return micros < start ? start : next;
}
