// PCX pictures of the Scene column: 8 bits, one plane, run-length coded, palette at the end.
#pragma once

#include <cstdint>

constexpr uint32_t kPcxHeaderBytes = 128;
constexpr uint32_t kPcxReadBufferBytes = 12000;

// Shows a picture at (x, y), width x height, on a black screen until a fresh left click, and
// fades it out, the pointer hidden; false, with nothing drawn, when the file cannot be opened.
bool ShowPcx(const char* fileName, int16_t x, int16_t y, int16_t width, int16_t height);
// Loads the palette from the end of the file and draws the pixel stream.
void DrawPcx(const char* fileName, int16_t x, int16_t y, int16_t width, int16_t height);
