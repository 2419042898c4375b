// The video card: display memory, bank window, DAC, text buffer, and its BIOS (INT 10h).
#pragma once

#include <cstdint>

constexpr uint32_t kVideoMemorySize = 1u << 20;  // 1 MiB on the card
constexpr uint32_t kBankSize = 65536;
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;

// The card's memory; the first 307200 bytes are the 640 x 480 picture.
extern uint8_t VideoMemory[kVideoMemorySize];
// The 64 KiB window at A000h onto the bank that the card shows.
extern uint8_t* BankWindow;
// The colour text buffer at B800h: a character and an attribute byte per cell.
extern uint8_t TextBuffer[kTextColumns * kTextRows * 2];
// 256 DAC entries of 6-bit red, green, blue.
extern uint8_t Dac[768];

// What the display shows now, for the hosts.
enum class DisplayKind { Text, Graphics };
struct DisplayState {
  uint16_t mode = 0x03;  // BIOS or VESA mode number
  DisplayKind kind = DisplayKind::Text;
  int width = 640, height = 400;  // pixels (text: 80 x 25 cells of 8 x 16)
  uint32_t bank = 0;              // bank shown in the window
  uint8_t cursorRow = 0, cursorColumn = 0;
  bool cursorVisible = true;
  uint8_t cursorStart = 14, cursorEnd = 15;
};
extern DisplayState Display;

// How often the programs called the BIOS services, for tests and benchmarks.
struct VideoCallCounts {
  uint32_t vesaWindow = 0, dacBlock = 0, modeSet = 0;
};
extern VideoCallCounts VideoCalls;

// Resets the card to power-on state: text mode 3, VESA BIOS as the settings say.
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

// Makes the window show bank `bank`; a bank beyond the card's memory drops writes.
void ShowBank(uint32_t bank);

// Vertical retrace: bit 3 of port 3DAh, 70 times a second.
bool InVerticalRetrace(uint64_t micros);
uint64_t NextRetraceEdge(uint64_t micros);

// Time a video BIOS call takes on the machine.
constexpr uint64_t kVideoBiosMicros = 100;
// Time of one DAC register write within a block load.
constexpr uint64_t kDacWriteMicros = 1;
