// The BIOS keyboard: its buffer of key words, filled by the host (platform/face.h), and
// Ctrl-Break.
#pragma once

#include <cstdint>

#include "platform/face.h"

constexpr int kKeyboardBufferKeys = 15;

// A key word is waiting in the buffer.
bool KeyboardKeyWaiting();
// Takes the oldest key word (scan code << 8 | character); only while one is waiting.
uint16_t KeyboardTakeKey();

// True once for each Ctrl-Break.
bool TakeBreak();

void ResetKeyboard();
