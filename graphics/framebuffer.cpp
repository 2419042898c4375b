#include "graphics/framebuffer.h"

#include <cstring>

#include "graphics/chipset.h"
#include "graphics/layout.h"
#include "platform/vbios.h"
#include "platform/video.h"

uint8_t CurrentBank = 255;

void SetGraphicsMode() {
  if (ChipsetNumber == 0) {
    Int10h_VesaSetMode(0x0101);
  } else {
    SetChipsetMode(ChipsetNumber);
  }
}

void SetVesaWindow() {
  Int10h_VesaSetWindow(0, CurrentBank);
  Int10h_VesaSetWindow(1, CurrentBank);
}

void SetBank() {
  if (ChipsetNumber == 0) {
    SetVesaWindow();
  } else {
    SelectChipsetBank(CurrentBank, ChipsetNumber);
  }
}

void NextBank() {
  CurrentBank = static_cast<uint8_t>(CurrentBank + 1);
  SetBank();
}

void PutPixel(uint16_t x, uint16_t y, uint8_t colour) {
  uint32_t a = uint32_t{y} * 640 + x;
  uint8_t bank = static_cast<uint8_t>(a >> 16);
  if (bank != CurrentBank) {
    CurrentBank = bank;
    SetBank();
  }
  WindowWrite(a & 0xFFFF, colour);
}

uint8_t GetPixel(uint16_t x, uint16_t y) {
  uint32_t a = uint32_t{y} * 640 + x;
  uint8_t bank = static_cast<uint8_t>(a >> 16);
  if (bank != CurrentBank) {
    CurrentBank = bank;
    SetBank();
  }
  return WindowRead(a & 0xFFFF);
}

uint8_t SelectPixelBank(uint16_t x, uint16_t y) {
  uint32_t a = uint32_t{y} * 640 + x;
  CurrentBank = static_cast<uint8_t>(a >> 16);
  SetBank();
  return BankWindow[a & 0xFFFF];
}

void ClearScreen() {
  CurrentBank = 0;
  SetBank();
  for (int i = 0; i < 5; ++i) {
    WindowFill(0, 0, kBankSize);
    NextBank();
  }
}

void ClearContentArea() {
  static constexpr struct {
    uint8_t bank;
    uint32_t from, to;  // window offsets, inclusive
  } kSteps[] = {{0, 0xFA00, 0xFFFF}, {1, 0, 0xFFFF}, {2, 0, 0xFFFF}, {3, 0, 0xBAFF}};
  static_assert(0xFA00 == kContentArea.y1 * 640 &&
                3 * 0x10000 + 0xBAFF == kContentArea.y2 * 640 + 639);
  for (const auto& step : kSteps) {
    CurrentBank = step.bank;
    SetBank();
    WindowFill(step.from, 0, step.to - step.from + 1);
  }
}
