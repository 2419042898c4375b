#include "platform/vbios.h"

#include <cstring>

#include "platform/machine.h"
#include "platform/svga.h"
#include "platform/video.h"

VideoCallCounts VideoCalls;

namespace {

// The chipset's own 640 x 480 x 256 mode on a card without a VESA BIOS.
void EnterChipsetMode(uint16_t mode) {
  EnterGraphicsMode(mode, 640, 480);
  SvgaModeEntered();
  Trace("mode %x", mode);
}

}  // namespace

void ResetVideo() {
  VideoCalls = VideoCallCounts{};
  ResetCard();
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
      EnterTextMode();
      break;
    case 0x13:
      EnterGraphicsMode(0x13, 320, 200);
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
  NoteProgress();
  Display.cursorVisible = (ch & 0x20) == 0 && (ch & 0x1F) <= (cl & 0x1F);
  Display.cursorStart = ch & 0x1F;
  Display.cursorEnd = cl & 0x1F;
}

void Int10h_SetCursorPosition(uint8_t row, uint8_t column) {
  NoteProgress();
  Display.cursorRow = row;
  Display.cursorColumn = column;
}

void Int10h_SetDacBlock(uint16_t first, uint16_t count, const uint8_t* rgb) {
  SpendTime(kVideoBiosMicros + count * 3 * kDacWriteMicros);
  ++VideoCalls.dacBlock;
  NoteProgress();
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
  EnterGraphicsMode(0x101, 640, 480);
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
