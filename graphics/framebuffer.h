// The 640 x 480 x 256 frame buffer seen through the 64 KiB bank window.
#pragma once

#include <cstdint>

constexpr uint16_t kScreenWidth = 640;
constexpr uint16_t kScreenHeight = 480;

// The bank the program last selected; 255 until the first selection.
extern uint8_t CurrentBank;

void SetGraphicsMode();
void SetVesaWindow();
// Makes the window show bank `CurrentBank`.
void SetBank();
void NextBank();

void PutPixel(uint16_t x, uint16_t y, uint8_t colour);
uint8_t GetPixel(uint16_t x, uint16_t y);
// Selects the bank of (x, y) even when it is current, and reads the pixel.
uint8_t SelectPixelBank(uint16_t x, uint16_t y);

// Banks 0-4 to colour 0; ends with bank 5 selected.
void ClearScreen();
// Rows 100-381 to colour 0; ends with bank 3 selected.
void ClearContentArea();
