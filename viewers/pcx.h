// PCX pictures of the Scene column: 8 bits, one plane, run-length coded, palette at the end.
#pragma once

#include <cstdint>

constexpr uint32_t kPcxHeaderBytes = 128;
constexpr uint32_t kPcxReadBufferBytes = 12000;
// The palette: the file's last 768 bytes, read before the pixels. A shorter file ends the
// program with error 100; any longer one is drawn.
constexpr uint32_t kPcxPaletteBytes = 768;

// The run-length code as the viewer reads it, shared with the tools: a byte above C0h is a
// count (1-63) for the byte after it; any other byte, C0h itself included, is one pixel.
struct PcxRunDecoder {
  int count = 0;  // a count byte waiting for its pixel
  // Takes the next byte; returns how many pixels of `*pixel` it gives (0 for a count byte).
  int Take(uint8_t b, uint8_t* pixel) {
    if (count == 0 && b > 0xC0) {
      count = b - 0xC0;
      return 0;
    }
    int n = count ? count : 1;
    count = 0;
    *pixel = b;
    return n;
  }
};

// Shows a picture at (x, y), width x height, on a black screen until a fresh left click, and
// fades it out, the pointer hidden; false, with nothing drawn, when the file cannot be opened.
bool ShowPcx(const char* fileName, int16_t x, int16_t y, int16_t width, int16_t height);
// Loads the palette from the end of the file and draws the pixel stream.
void DrawPcx(const char* fileName, int16_t x, int16_t y, int16_t width, int16_t height);
