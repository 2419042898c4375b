// The mouse driver's state and the software pointer drawn into the frame buffer.
#pragma once

#include <array>
#include <cstdint>

extern bool MousePresent;
extern bool PointerShown;
extern uint16_t PointerX, PointerY;
extern uint16_t PointerOldX, PointerOldY;

constexpr int kPointerWidth = 15;
constexpr int kPointerHeight = 27;
constexpr uint8_t kPointerTransparent = 0x16;
// 27 rows of 15 colours; 16h is transparent.
extern const std::array<uint8_t, kPointerWidth * kPointerHeight> PointerImage;
extern uint8_t PointerSaveBuffer[kPointerWidth * kPointerHeight];

void ResetMouse();
void SetMouseRange();
void SetMousePosition(uint16_t x, uint16_t y);
bool LeftButton();
bool RightButton();
// Waits until the left button is up.
void WaitForRelease();
// Waits until the left button is up and then pressed again.
void WaitForFreshClick();
uint16_t MouseX();
uint16_t MouseY();

void ShowPointer();
void HidePointer();
// Moves the pointer to the mouse if it moved, then waits 17 ms.
void TrackPointer();
// Tracks the pointer while the left button is down, then while it is up: one press, one action.
void TrackToFreshClick();
