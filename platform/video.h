// The video card: display memory, bank window, DAC, text buffer and retrace timing. The hosts
// see it read-only through platform/face.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/face.h"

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

// Zeroes the card's memory, as a mode set does, and notes it all changed for the window host.
void ClearVideoMemory();
// Power-on: the card's memory cleared, text mode.
void ResetCard();

// The colour text buffer at B800h, for reading: a character and an attribute byte per cell.
extern const uint8_t (&TextBuffer)[kTextBufferBytes];
// The program's writes into it: a byte, and a move of `count` bytes within it (a scroll), cut
// at its end; each is progress, as the window's writes are.
void TextWrite(uint32_t offset, uint8_t value);
void TextMove(uint32_t to, uint32_t from, uint32_t count);
// 256 DAC entries of 6-bit red, green, blue.
extern uint8_t Dac[768];

// What the display shows now (the hosts read it through CardDisplay()).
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
