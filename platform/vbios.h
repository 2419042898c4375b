// The video BIOS (INT 10h) of the card: mode sets, cursor, DAC blocks and the VESA calls.
#pragma once

#include <cstdint>

// How often the programs called the BIOS services, for tests and benchmarks.
struct VideoCallCounts {
  uint32_t vesaWindow = 0, dacBlock = 0, modeSet = 0;
};
extern VideoCallCounts VideoCalls;

// Power-on: the card cleared and set to text mode 3 by the BIOS.
void ResetVideo();

// INT 10h AH=00h: set mode AL.
void Int10h_SetMode(uint8_t mode);
// INT 10h AH=00h with a chipset mode number in AL, or AX=0070h / 6F05h with BL.
void Int10h_SetModeRegisters(uint16_t ax, uint16_t bx);
// INT 10h AH=0Fh: AL = current mode.
uint8_t Int10h_GetMode();
// INT 10h AH=01h: cursor shape; bit 5 of CH switches the cursor off.
void Int10h_SetCursorShape(uint8_t ch, uint8_t cl);
// INT 10h AH=02h: cursor position on page 0.
void Int10h_SetCursorPosition(uint8_t row, uint8_t column);
// INT 10h AX=1012h: a block of DAC registers from 6-bit triples.
void Int10h_SetDacBlock(uint16_t first, uint16_t count, const uint8_t* rgb);
// INT 10h AX=4F03h: returns AX (AL = 4Fh when a VESA BIOS answers), BX the mode.
uint16_t Int10h_VesaGetMode(uint16_t* bx);
// INT 10h AX=4F02h: set VESA mode BX; returns AX.
uint16_t Int10h_VesaSetMode(uint16_t bx);
// INT 10h AX=4F05h, BH=00h: window BL (0 = A, 1 = B) to position DX; returns AX.
uint16_t Int10h_VesaSetWindow(uint8_t window, uint16_t position);

// Time a video BIOS call takes on the machine.
constexpr uint64_t kVideoBiosMicros = 100;
// Time of one DAC register write within a block load.
constexpr uint64_t kDacWriteMicros = 1;
