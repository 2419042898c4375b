// The program's copy of the palette, fades, tick-counted waits and the text cursor.
#pragma once

#include <cstdint>

// 256 entries of red, green, blue, 0-63: always the palette last loaded.
extern uint8_t PaletteBuffer[768];

// Loads all 256 entries of `PaletteBuffer` into the DAC at once.
void LoadDac();
void BlackPalette();
void SetPaletteOnRetrace();
void FadeOut();
void WaitTicks(uint32_t n);
void WaitTicksOrClick(int16_t n);
void HideTextCursor();
