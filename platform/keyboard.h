// The BIOS keyboard buffer (INT 16h) and the run-time library's key reads.
#pragma once

#include <cstdint>

// A key is waiting; it is not taken (INT 16h AH=01h).
bool KeyPressed();
// The next character; an extended key gives 0 and then its scan code (INT 16h AH=00h).
uint8_t ReadKey();
// While a key is waiting, read it.
void EmptyKeyboardBuffer();

// Host side: a key word (scan code << 8 | character); false when the buffer is full.
bool KeyboardHostPush(uint16_t key);
bool KeyboardHostFull();
// Ctrl-Break: the program ends with exit code 255 at its next keyboard call.
void KeyboardHostBreak();
bool BreakPending();
// Ends the program when Ctrl-Break was pressed (the text screen echoes it first).
void CheckBreak();

void ResetKeyboard();

constexpr int kKeyboardBufferKeys = 15;
