// The article store "km06.tad": its byte offset, page limits and colour codes, shared by the
// reader and kmtool.
#pragma once

#include <cstdint>

// Name of the article store.
inline constexpr char kArticleStore[] = "km06.tad";

// Every stored byte is the text byte plus this, modulo 256. Printable ASCII lands on 80h-FFh
// and 00h-1Fh, so the store does not read as text.
constexpr uint8_t kStoreKey = 0x9D;

constexpr int kPageLines = 17;
constexpr int kPageBytes = 1536;  // the most that one page's 17 lines may take
constexpr int kLineColumns = 80;  // columns of a line, its carriage return included
constexpr int kMaxPages = 260;

// A byte that selects the text colour instead of drawing; the reader tests them in this order.
struct ColourCode {
  uint8_t code;
  uint8_t colour;
};
constexpr ColourCode kColourCodes[5] = {
    {0xAF, 218}, {0xAE, 245}, {0xAD, 95}, {0xAB, 126}, {0xAC, 147}};

constexpr uint8_t StoreByte(uint8_t text) {
  return static_cast<uint8_t>(text + kStoreKey);
}
constexpr uint8_t TextByte(uint8_t stored) {
  return static_cast<uint8_t>(stored - kStoreKey);
}
