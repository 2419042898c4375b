// The video card: display memory, bank window, DAC, text buffer and retrace timing.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kVideoMemorySize = 1u << 20;  // 1 MiB on the card
constexpr uint32_t kBankSize = 65536;
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;

// The card's memory, for reading; the first 307200 bytes are the 640 x 480 picture. Only the
// card's own writes change it (the window writes below, a mode set), and each stamps what it
// wrote, so that the window host never misses a change.
extern const uint8_t (&VideoMemory)[kVideoMemorySize];
// The 64 KiB window at A000h onto the bank that the card shows, for reading; a bank beyond the
// card's memory reads as zeros.
extern const uint8_t* BankWindow;

// The program's writes into the window at A000h: a byte, a run of one value, a block. Offsets
// are within the window; what would run past its end is cut there. On a bank beyond the card's
// memory the writes are dropped. Each is progress for the machine's idle detection. A byte
// written or read on its own takes the bus's time: 100 us for every 1024.
void WindowWrite(uint32_t offset, uint8_t value);
uint8_t WindowRead(uint32_t offset);
void WindowFill(uint32_t offset, uint8_t value, uint32_t count);
void WindowStore(uint32_t offset, const void* bytes, uint32_t count);

// When each part of the card's memory was last written, for the window host: every write
// stamps its 256-byte blocks with the current VideoEpoch, which each look of the window host
// moves on, so that a look compares only what was written since its last one, and nothing at
// all when nobody wrote.
constexpr uint32_t kVideoBlockShift = 8;
extern uint64_t VideoEpoch;      // the stamp of writes from now on
extern uint64_t VideoLastWrite;  // the stamp of the latest write
extern uint64_t VideoBlockStamps[kVideoMemorySize >> kVideoBlockShift];
// Zeroes the card's memory, as a mode set does, and notes it all changed for the window host.
void ClearVideoMemory();
// Power-on: the card's memory cleared, text mode.
void ResetCard();
// Whether any of `length` bytes from offset `from` was written with a stamp of `since` or later.
inline bool VideoWrittenSince(size_t from, size_t length, uint64_t since) {
  for (size_t b = from >> kVideoBlockShift; b <= (from + length - 1) >> kVideoBlockShift; ++b) {
    if (VideoBlockStamps[b] >= since) return true;
  }
  return false;
}

// The colour text buffer at B800h, for reading: a character and an attribute byte per cell.
constexpr uint32_t kTextBufferBytes = kTextColumns * kTextRows * 2;
extern const uint8_t (&TextBuffer)[kTextBufferBytes];
// The program's writes into it: a byte, and a move of `count` bytes within it (a scroll), cut
// at its end; each is progress, as the window's writes are.
void TextWrite(uint32_t offset, uint8_t value);
void TextMove(uint32_t to, uint32_t from, uint32_t count);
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

// The card switched to text mode 3 (cleared buffer, home cursor, text palette) or to a
// graphics mode of width x height (cleared memory).
void EnterTextMode();
void EnterGraphicsMode(uint16_t mode, int width, int height);

// Makes the window show bank `bank`; a bank beyond the card's memory drops writes.
void ShowBank(uint32_t bank);

// Frames a second of the mode shown, as a VGA card's timing gives them: 70 in text mode and
// 320 x 200, 60 in 640 x 480.
int DisplayRefreshRate();
// Vertical retrace: bit 3 of port 3DAh, once a frame.
bool InVerticalRetrace(uint64_t micros);
uint64_t NextRetraceEdge(uint64_t micros);
