// Turns a glyph source text into a 256 x 16 byte font table at compile time.
//
// The text holds, for codes 00h to FFh in order, a line "@XX name" followed by 16 lines of
// 8 characters, '#' for a set pixel and '.' for a clear one, the leftmost being bit 7. Blank
// lines and lines starting with ';' are skipped. A malformed text does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace glyphsource {

constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw "glyph header: the code must be two upper-case hex digits";
}

template <size_t N>
constexpr std::array<uint8_t, 4096> Parse(const char (&text)[N]) {
  std::array<uint8_t, 4096> table{};
  size_t pos = 0;
  const size_t end = N - 1;
  int expected = 0;
  auto lineEnd = [&](size_t from) {
    size_t p = from;
    while (p < end && text[p] != '\n') ++p;
    return p;
  };
  while (pos < end) {
    size_t stop = lineEnd(pos);
    if (stop == pos || text[pos] == ';') {
      pos = stop + 1;
      continue;
    }
    if (text[pos] != '@' || stop - pos < 3) throw "expected a glyph header line '@XX'";
    int code = HexDigit(text[pos + 1]) * 16 + HexDigit(text[pos + 2]);
    if (stop - pos > 3 && text[pos + 3] != ' ') throw "glyph header: a space must follow the code";
    if (code != expected) throw "glyphs must appear once each, in order from 00h";
    pos = stop + 1;
    for (int row = 0; row < 16; ++row) {
      if (pos >= end) throw "a glyph needs 16 rows";
      stop = lineEnd(pos);
      if (stop - pos != 8) throw "a glyph row has exactly 8 characters";
      uint8_t bits = 0;
      for (int k = 0; k < 8; ++k) {
        char c = text[pos + k];
        if (c != '#' && c != '.') throw "a glyph row holds only '#' and '.'";
        if (c == '#') bits = static_cast<uint8_t>(bits | (0x80 >> k));
      }
      table[static_cast<size_t>(code * 16 + row)] = bits;
      pos = stop + 1;
    }
    ++expected;
  }
  if (expected != 256) throw "the font needs all 256 glyphs";
  return table;
}

}  // namespace glyphsource
