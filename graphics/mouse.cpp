/*
 * Polls the mouse through interrupt 33h and draws a software pointer pixel by pixel. Save copies
 * the rectangle beneath it, Draw paints the opaque pixels and Restore puts the rectangle back.
 * ShowPointer comes first, then TrackPointer in a loop. HidePointer must run before other drawing
 * touches the pointer's area, or the next Restore would bring back stale pixels.
 */
#include "graphics/mouse.h"

#include "graphics/framebuffer.h"
#include "platform/clock.h"
#include "platform/mouse.h"

bool MousePresent = false;
bool PointerShown = false;
uint16_t PointerX = 0, PointerY = 0;
uint16_t PointerOldX = 0, PointerOldY = 0;
uint8_t PointerSaveBuffer[kPointerWidth * kPointerHeight];

namespace {

// K outline, W fill, . transparent; the tail ends in the magazine's monogram K.
constexpr char kPicture[kPointerHeight][kPointerWidth + 1] = {
    "KK.............", "KWK............", "KWWK...........", "KWWWK..........", "KWWWWK.........",
    "KWWWWWK........", "KWWWWWWK.......", "KWWWWWWWK......", "KWWWWWWWWK.....", "KWWWWWWWWWK....",
    "KWWWKWWKKKKK...", "KWWKKWWK.......", "KWK.KWWK.......", "KK..KWWK.......", "K...KWWK....KKK",
    "....KWWK...KWWK", "....KWWK..KWWK.", "....KWWK.KWWK..", "....KWWKKWWK...", "....KWWWWK.....",
    "....KWWWWWK....", "....KWWKKWWK...", "....KWWK.KWWK..", "...KWWWWK.KWWWK", "...KWWWWK.KWWWK",
    "...KKKKKK.KKKKK", "...............",
};

constexpr std::array<uint8_t, kPointerWidth * kPointerHeight> BuildImage() {
  std::array<uint8_t, kPointerWidth * kPointerHeight> image{};
  for (int r = 0; r < kPointerHeight; ++r) {
    for (int c = 0; c < kPointerWidth; ++c) {
      char p = kPicture[r][c];
      // Outline and fill are palette entries 0 and 255, so the pointer's look depends on the
      // palette that is loaded.
      image[r * kPointerWidth + c] = p == 'K' ? 0x00 : p == 'W' ? 0xFF : kPointerTransparent;
    }
  }
  return image;
}

// Rows and columns count from 1, so the rectangle's corner is (x + 1, y + 1). Draw and Restore
// must keep the same offset.
void Save(uint16_t x, uint16_t y) {
  for (int row = 1; row <= kPointerHeight; ++row) {
    for (int col = 1; col <= kPointerWidth; ++col) {
      PointerSaveBuffer[(row - 1) * kPointerWidth + col - 1] =
          GetPixel(static_cast<uint16_t>(x + col), static_cast<uint16_t>(y + row));
    }
  }
}

void Draw(uint16_t x, uint16_t y) {
  for (int row = 1; row <= kPointerHeight; ++row) {
    for (int col = 1; col <= kPointerWidth; ++col) {
      uint8_t c = PointerImage[(row - 1) * kPointerWidth + col - 1];
      if (c != kPointerTransparent) {
        PutPixel(static_cast<uint16_t>(x + col), static_cast<uint16_t>(y + row), c);
      }
    }
  }
}

void Restore(uint16_t x, uint16_t y) {
  for (int row = 1; row <= kPointerHeight; ++row) {
    for (int col = 1; col <= kPointerWidth; ++col) {
      PutPixel(static_cast<uint16_t>(x + col), static_cast<uint16_t>(y + row),
               PointerSaveBuffer[(row - 1) * kPointerWidth + col - 1]);
    }
  }
}

void State(uint16_t* bx, uint16_t* cx, uint16_t* dx) {
  Int33h_GetState(bx, cx, dx);
}

}  // namespace

const std::array<uint8_t, kPointerWidth* kPointerHeight> PointerImage = BuildImage();

void ResetMouse() {
  uint16_t buttons;
  MousePresent = Int33h_Reset(&buttons) != 0;
}

void SetMouseRange() {
  Int33h_SetHorizontalLimits(0, 625);
  Int33h_SetVerticalLimits(0, 465);
}

void SetMousePosition(uint16_t x, uint16_t y) {
  Int33h_SetPosition(x, y);
}

bool LeftButton() {
  uint16_t bx, cx, dx;
  State(&bx, &cx, &dx);
  return bx & 1;
}

bool RightButton() {
  uint16_t bx, cx, dx;
  State(&bx, &cx, &dx);
  return bx & 2;
}

void WaitForRelease() {
  while (LeftButton()) {
  }
}

void WaitForFreshClick() {
  WaitForRelease();
  while (!LeftButton()) {
  }
}

uint16_t MouseX() {
  uint16_t bx, cx, dx;
  State(&bx, &cx, &dx);
  return cx;
}

uint16_t MouseY() {
  uint16_t bx, cx, dx;
  State(&bx, &cx, &dx);
  return dx;
}

void ShowPointer() {
  // A second Save would store the pointer's own pixels as background.
  if (PointerShown) return;
  PointerShown = true;
  Save(PointerX, PointerY);
  Draw(PointerX, PointerY);
}

void HidePointer() {
  if (!PointerShown) return;
  PointerShown = false;
  // Restores at the old position, so PointerOldX and PointerOldY must be where the pointer was
  // last drawn; TrackPointer updates them after each move.
  Restore(PointerOldX, PointerOldY);
}

// Needs the pointer on screen: it does not test PointerShown before restoring and drawing.
void TrackPointer() {
  // One read of the driver for both: a motion that arrives between two reads would draw the
  // pointer at the new Y with the old X.
  uint16_t bx;
  State(&bx, &PointerX, &PointerY);
  if (PointerX != PointerOldX || PointerY != PointerOldY) {
    // Restore has to come before Save. After a move of 3 columns the old and new rectangles share
    // 12 of their 15 columns, and Save would otherwise copy parts of the old pointer into the
    // buffer.
    Restore(PointerOldX, PointerOldY);
    Save(PointerX, PointerY);
    Draw(PointerX, PointerY);
    PointerOldX = PointerX;
    PointerOldY = PointerY;
  }
  Delay(17);
}

void TrackToFreshClick() {
  while (LeftButton()) TrackPointer();
  while (!LeftButton()) TrackPointer();
}
