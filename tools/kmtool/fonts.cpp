// Sheets of the two 8 x 16 fonts.
#include <array>
#include <cstdint>
#include <string>

#include "graphics/font8x16.h"
#include "platform/textfont.h"
#include "pngio/pngio.h"
#include "tools/kmtool/commands.h"

namespace {

// Draws the 256 glyphs of one of two fonts as a 16 x 16 grid in a palette PNG. Hex digits along
// the top and left edges label it: the column is the low digit of a code, the row the high one.
// The sheet is built in memory and written once at the end.
constexpr int kCell = 40;  // pixels a glyph cell takes on the sheet
constexpr int kScale = 2;
constexpr int kMargin = 24;

// A hex digit for the labels, 3 x 5 pixels.
constexpr uint16_t kDigits[16] = {0x7B6F, 0x2C97, 0x73E7, 0x72CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249,
                                  0x7BEF, 0x7BCF, 0x7BED, 0x6BAE, 0x7927, 0x6B6E, 0x79A7, 0x79A4};

// Bit 14 of an entry is the top left pixel and bit 0 the bottom right one, row by row. Nothing is
// clipped, so x + 2 and y + 4 must lie inside the image.
void Digit(pngio::Image& image, int x, int y, int d, uint8_t colour) {
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (kDigits[d] & (1 << (14 - (r * 3 + c)))) {
        image.pixels[static_cast<size_t>(y + r) * image.width + x + c] = colour;
      }
    }
  }
}

}  // namespace

int RunFontSheet(const std::vector<std::string>& args) {
  if (args.size() != 2 || (args[0] != "magazine" && args[0] != "text")) {
    return UsageError("kmtool font magazine|text OUT.png");
  }
  const std::array<uint8_t, 4096>& font = args[0] == "magazine" ? Font8x16 : TextFont8x16;
  pngio::Image image;
  image.width = kMargin + 16 * kCell;
  image.height = kMargin + 16 * kCell;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
  image.palette = {{255, 255, 255}, {0, 0, 0}, {200, 200, 200}, {160, 40, 40}};
  for (int i = 0; i < 16; ++i) {
    Digit(image, kMargin + i * kCell + kCell / 2 - 2, 8, i, 3);
    Digit(image, 8, kMargin + i * kCell + kCell / 2 - 3, i, 3);
  }
  for (int code = 0; code < 256; ++code) {
    // Centres the doubled glyph, 16 x 32 pixels, in its cell. Code 41h is column 1, row 4, so it
    // starts at x 76, y 188.
    int x0 = kMargin + (code % 16) * kCell + (kCell - 8 * kScale) / 2;
    int y0 = kMargin + (code / 16) * kCell + (kCell - 16 * kScale) / 2;
    for (int r = 0; r < 16 * kScale; ++r) {
      for (int c = 0; c < 8 * kScale; ++c) {
        // The division by kScale repeats each font bit over 2 x 2 pixels, bit 7 leftmost.
        bool set = font[code * 16 + r / kScale] & (0x80 >> (c / kScale));
        image.pixels[static_cast<size_t>(y0 + r) * image.width + x0 + c] = set ? 1 : 2;
      }
    }
  }
  std::string error = pngio::WriteIndexedPng(args[1], image);
  return error.empty() ? 0 : Fail(error);
}
