// The BIOS keyboard: its buffer of key words, filled by the host, and Ctrl-Break.
#pragma once

#include <cstdint>

constexpr int kKeyboardBufferKeys = 15;

// A key word is waiting in the buffer.
bool KeyboardKeyWaiting();
// Takes the oldest key word (scan code << 8 | character); only while one is waiting.
uint16_t KeyboardTakeKey();

// Host side: a key word; false when the buffer is full, which drops it with the BIOS's beep, as a
// PC does. The buffer holds 15 keys, as the BIOS's 16 words with one kept free.
bool KeyboardHostPush(uint16_t key);
bool KeyboardHostFull();
// Ctrl-Break: empties the buffer and is pending until taken.
void KeyboardHostBreak();
// True once for each Ctrl-Break.
bool TakeBreak();

void ResetKeyboard();
