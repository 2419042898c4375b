// Checks on the shell's 8 x 16 font: the fixed glyphs, the Hungarian positions, the row bands
// of capitals, small capitals and accented letters, and the joins of the box-drawing set.

#include "graphics/font8x16.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>

namespace {

using Glyph = std::array<uint8_t, 16>;

Glyph GlyphOf(int code) {
  Glyph g{};
  for (int r = 0; r < 16; ++r) g[r] = Font8x16[16 * code + r];
  return g;
}

bool RowsClear(int code, int first, int last) {
  for (int r = first; r <= last; ++r) {
    if (Font8x16[16 * code + r] != 0) return false;
  }
  return true;
}

bool AnyInk(int code, int first, int last) {
  return !RowsClear(code, first, last);
}

// First and last row holding a set pixel; {-1, -1} for a blank glyph.
struct Band {
  int first;
  int last;
  bool operator==(const Band&) const = default;
};

Band InkBand(int code, int first = 0, int last = 15) {
  Band b{-1, -1};
  for (int r = first; r <= last; ++r) {
    if (Font8x16[16 * code + r] == 0) continue;
    if (b.first < 0) b.first = r;
    b.last = r;
  }
  return b;
}

bool SameRows(int a, int b, int first, int last) {
  for (int r = first; r <= last; ++r) {
    if (Font8x16[16 * a + r] != Font8x16[16 * b + r]) return false;
  }
  return true;
}

TEST(Font8x16Test, FixedGlyphsAreExact) {
  struct Case {
    int code;
    Glyph bytes;
  };
  const Case cases[] = {
      {0x41, {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
      {0x61, {0x00, 0x00, 0x00, 0x00, 0x00, 0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
      {0x8B, {0x00, 0x1B, 0x36, 0x6C, 0x00, 0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x7C, 0, 0, 0, 0}},
      {0x8A, {0x36, 0x6C, 0x00, 0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x7C, 0, 0, 0, 0}},
      {0xD6, {0x00, 0x0C, 0x18, 0x00, 0x3C, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x3C, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(GlyphOf(c.code), c.bytes) << "code " << std::hex << c.code;
}

TEST(Font8x16Test, OnlyNulSpaceAndFFAreBlank) {
  for (int code = 0; code < 256; ++code) {
    const bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
    EXPECT_EQ(RowsClear(code, 0, 15), blank) << "code " << std::hex << code;
  }
}

TEST(Font8x16Test, RepeatedPositionsMatchTheirOriginal) {
  struct Case {
    int copy;
    int original;
  };
  const Case cases[] = {
      {0xE6, 0x6D},                // small capital M
      {0xE7, 0x74},                // small capital T
      {0x93, 0x8B},                // o double acute
      {0x96, 0xFB},                // u double acute
      {0x8F, 0xB5},                // A acute
      {0x8D, 0xD6}, {0x92, 0xD6},  // I acute
      {0x95, 0xE0},                // O acute
      {0xA7, 0x8A},                // O double acute
      {0x97, 0xE9},                // U acute
      {0x98, 0xEB},                // U double acute
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlyphOf(c.copy), GlyphOf(c.original)) << std::hex << c.copy << " vs " << c.original;
  }
}

TEST(Font8x16Test, CapitalsAndDigitsFillRows2To11) {
  std::set<Glyph> shapes;
  for (int code = 'A'; code <= 'Z'; ++code) {
    const Band want = code == 'Q' ? Band{2, 13} : Band{2, 11};
    EXPECT_EQ(InkBand(code), want) << static_cast<char>(code);
    shapes.insert(GlyphOf(code));
  }
  for (int code = '0'; code <= '9'; ++code) {
    EXPECT_EQ(InkBand(code), (Band{2, 11})) << static_cast<char>(code);
    shapes.insert(GlyphOf(code));
  }
  EXPECT_EQ(shapes.size(), 36u);
}

TEST(Font8x16Test, LowerCaseAreSmallCapitalsInRows5To11) {
  std::set<Glyph> shapes;
  for (int code = 'a'; code <= 'z'; ++code) {
    const int last = code == 'q' ? 12 : 11;
    EXPECT_EQ(InkBand(code, 3, 15), (Band{5, last})) << static_cast<char>(code);
    EXPECT_TRUE(RowsClear(code, 0, 1)) << static_cast<char>(code);
    EXPECT_EQ(AnyInk(code, 2, 2), code == 'i') << static_cast<char>(code);
    EXPECT_NE(GlyphOf(code), GlyphOf(code - 0x20)) << static_cast<char>(code);
    shapes.insert(GlyphOf(code));
  }
  EXPECT_EQ(shapes.size(), 26u);
}

TEST(Font8x16Test, AccentedCapitalsAreCompressed) {
  struct Case {
    int code;
    int body_first;  // 3, or 4 for the tall-bodied E and I
    int same_body;   // another letter with the same base shape, or 0
  };
  const Case cases[] = {
      {0xB5, 3, 0},     // A acute
      {0x8E, 3, 0xB5},  // A diaeresis
      {0x90, 4, 0},     // E acute
      {0xD6, 4, 0},     // I acute
      {0xE0, 3, 0x8A},  // O acute
      {0x99, 3, 0x8A},  // O diaeresis
      {0x8A, 3, 0},     // O double acute
      {0xE9, 3, 0xEB},  // U acute
      {0x9A, 3, 0xEB},  // U diaeresis
      {0xEB, 3, 0},     // U double acute
      {0xA5, 3, 0},     // N tilde
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << std::hex << c.code);
    EXPECT_TRUE(AnyInk(c.code, 0, 2));
    EXPECT_TRUE(RowsClear(c.code, c.body_first - 1, c.body_first - 1));
    EXPECT_EQ(InkBand(c.code, c.body_first, 15), (Band{c.body_first, 11}));
    if (c.same_body != 0) {
      EXPECT_TRUE(SameRows(c.code, c.same_body, c.body_first, 11));
    }
  }
}

TEST(Font8x16Test, AccentedSmallLettersAreSmallCapitalsUnderAnAccent) {
  struct Case {
    int code;
    char base;
  };
  const Case cases[] = {
      {0xA0, 'a'}, {0x82, 'e'}, {0xA1, 'i'}, {0xA2, 'o'}, {0x94, 'o'}, {0x8B, 'o'},
      {0xA3, 'u'}, {0x81, 'u'}, {0xFB, 'u'}, {0x83, 'a'}, {0x84, 'a'}, {0x85, 'a'},
      {0x86, 'a'}, {0x88, 'e'}, {0x89, 'e'}, {0x8C, 'i'}, {0xA4, 'n'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << std::hex << c.code);
    EXPECT_TRUE(RowsClear(c.code, 0, 0));
    EXPECT_TRUE(AnyInk(c.code, 1, 3));
    EXPECT_TRUE(RowsClear(c.code, 4, 4));
    EXPECT_TRUE(SameRows(c.code, c.base, 5, 11));
    EXPECT_TRUE(RowsClear(c.code, 12, 15));
  }
}

// Line weight of a box-drawing arm: none, single or double.
enum Arm { kNo, kSi, kDo };

struct BoxCase {
  int code;
  Arm up, down, left, right;
};

std::array<bool, 16> EdgeColumn(int code, int bit) {
  std::array<bool, 16> col{};
  for (int r = 0; r < 16; ++r) col[r] = (Font8x16[16 * code + r] >> bit) & 1;
  return col;
}

// Box-drawing glyphs meet their neighbours: every arm ends on the cell edge exactly where the
// plain single or double line of that direction does, and edges without an arm stay clear.
TEST(Font8x16Test, BoxDrawingArmsJoinAtTheCellEdges) {
  const BoxCase cases[] = {
      {0xB3, kSi, kSi, kNo, kNo}, {0xB4, kSi, kSi, kSi, kNo}, {0xB6, kDo, kDo, kSi, kNo},
      {0xB7, kNo, kDo, kSi, kNo}, {0xB8, kNo, kSi, kDo, kNo}, {0xB9, kDo, kDo, kDo, kNo},
      {0xBA, kDo, kDo, kNo, kNo}, {0xBB, kNo, kDo, kDo, kNo}, {0xBC, kDo, kNo, kDo, kNo},
      {0xBD, kDo, kNo, kSi, kNo}, {0xBE, kSi, kNo, kDo, kNo}, {0xBF, kNo, kSi, kSi, kNo},
      {0xC0, kSi, kNo, kNo, kSi}, {0xC1, kSi, kNo, kSi, kSi}, {0xC2, kNo, kSi, kSi, kSi},
      {0xC3, kSi, kSi, kNo, kSi}, {0xC4, kNo, kNo, kSi, kSi}, {0xC5, kSi, kSi, kSi, kSi},
      {0xC6, kSi, kSi, kNo, kDo}, {0xC7, kDo, kDo, kNo, kSi}, {0xC8, kDo, kNo, kNo, kDo},
      {0xC9, kNo, kDo, kNo, kDo}, {0xCA, kDo, kNo, kDo, kDo}, {0xCB, kNo, kDo, kDo, kDo},
      {0xCC, kDo, kDo, kNo, kDo}, {0xCD, kNo, kNo, kDo, kDo}, {0xCE, kDo, kDo, kDo, kDo},
      {0xCF, kSi, kNo, kDo, kDo}, {0xD0, kDo, kNo, kSi, kSi}, {0xD1, kNo, kSi, kDo, kDo},
      {0xD2, kNo, kDo, kSi, kSi}, {0xD3, kDo, kNo, kNo, kSi}, {0xD4, kSi, kNo, kNo, kDo},
      {0xD5, kNo, kSi, kNo, kDo}, {0xD7, kDo, kDo, kSi, kSi}, {0xD8, kSi, kSi, kDo, kDo},
      {0xD9, kSi, kNo, kSi, kNo}, {0xDA, kNo, kSi, kNo, kSi},
  };
  const int vertical[] = {0, 0xB3, 0xBA};    // by Arm: none, single, double
  const int horizontal[] = {0, 0xC4, 0xCD};  // by Arm: none, single, double
  // The reference lines themselves: non-blank edges, single and double told apart.
  ASSERT_NE(Font8x16[16 * 0xB3], 0);
  ASSERT_NE(Font8x16[16 * 0xBA], 0);
  ASSERT_NE(Font8x16[16 * 0xBA], Font8x16[16 * 0xB3]);
  ASSERT_NE(EdgeColumn(0xC4, 7), EdgeColumn(0, 7));
  ASSERT_NE(EdgeColumn(0xCD, 7), EdgeColumn(0, 7));
  ASSERT_NE(EdgeColumn(0xCD, 7), EdgeColumn(0xC4, 7));
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << std::hex << c.code);
    EXPECT_EQ(Font8x16[16 * c.code], Font8x16[16 * vertical[c.up]]);
    EXPECT_EQ(Font8x16[16 * c.code + 15], Font8x16[16 * vertical[c.down] + 15]);
    EXPECT_EQ(EdgeColumn(c.code, 7), EdgeColumn(horizontal[c.left], 7));
    EXPECT_EQ(EdgeColumn(c.code, 0), EdgeColumn(horizontal[c.right], 0));
  }
}

}  // namespace
