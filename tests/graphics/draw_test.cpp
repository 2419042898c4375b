#include "graphics/draw.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "graphics/font8x16.h"
#include "graphics/framebuffer.h"
#include "platform/vbios.h"
#include "platform/video.h"
#include "tests/support/machine.h"

namespace {

using Points = std::set<std::pair<int, int>>;

struct Drawing : ::testing::Test {
  TestMachine machine;
  void SetUp() override { SetGraphicsMode(); }
  // Every pixel of the picture area (and the rows behind it) that is not 0.
  Points Painted(int rows = 493) {
    Points p;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (VideoMemory[y * 640 + x]) p.insert({x, y});
      }
    }
    return p;
  }
};

TEST_F(Drawing, LinesFollowTheStepRule) {
  const struct {
    uint16_t x1, y1, x2, y2;
    Points expected;
  } kCases[] = {
      {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {7, 7, 7, 7, {{7, 7}}},
      {10, 10, 5, 10, {{5, 10}, {6, 10}, {7, 10}, {8, 10}, {9, 10}, {10, 10}}},
      {3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
  };
  for (const auto& c : kCases) {
    FillOnCard(0, 0, 307200);
    DrawLine(c.x1, c.y1, c.x2, c.y2, 1);
    EXPECT_EQ(Painted(), c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST_F(Drawing, VerticalLineCrossesEveryBank) {
  DrawLine(300, 0, 300, 479, 4);
  EXPECT_EQ(CurrentBank, 4);
  for (int y = 0; y < 480; ++y) ASSERT_EQ(VideoMemory[y * 640 + 300], 4) << y;
  EXPECT_EQ(Painted().size(), 480u);
}

TEST_F(Drawing, BoxSwapsCornersAndSelectsItsFirstBank) {
  FillBox(10, 20, 5, 8, 2);
  Points p = Painted();
  EXPECT_EQ(p.size(), 6u * 13u);
  EXPECT_TRUE(p.count({5, 8}) && p.count({10, 20}));
  FillOnCard(0, 0, 307200);
  CurrentBank = 0;
  uint32_t before = VideoCalls.vesaWindow;
  FillBox(3, 3, 3, 9, 2);  // x1 = x2: a one-pixel column
  EXPECT_EQ(VideoCalls.vesaWindow, before + 2);
  EXPECT_EQ(Painted().size(), 7u);
}

TEST_F(Drawing, BoxAcrossABankBoundaryInsideARow) {
  FillBox(200, 101, 300, 103, 6);  // row 102 is split at x 256
  Points p = Painted();
  EXPECT_EQ(p.size(), 101u * 3u);
  for (int x = 200; x <= 300; ++x) ASSERT_TRUE(p.count({x, 102})) << x;
}

TEST_F(Drawing, HorizontalLineLengths) {
  HorizontalLine(100, 50, 0, 1);
  EXPECT_TRUE(Painted().empty());
  HorizontalLine(100, 50, 1, 1);
  EXPECT_EQ(Painted(), (Points{{100, 50}}));
  HorizontalLine(630, 60, 20, 1);  // runs on at the left of the next row
  Points p = Painted();
  EXPECT_TRUE(p.count({639, 60}) && p.count({9, 61}) && !p.count({10, 61}));
  HorizontalLine(250, 102, 10, 1);  // across the end of bank 0
  for (int x = 250; x < 260; ++x) EXPECT_TRUE(Painted().count({x, 102})) << x;
}

TEST_F(Drawing, EllipseReachesItsExtremes) {
  DrawEllipse(320, 240, 100, 100, 3);
  Points p = Painted();
  for (auto xy : {std::pair{220, 240}, {420, 240}, {320, 140}, {320, 340}}) {
    EXPECT_TRUE(p.count(xy)) << xy.first << "," << xy.second;
  }
  EXPECT_FALSE(p.count({219, 240}));
  EXPECT_FALSE(p.count({320, 139}));
}

TEST_F(Drawing, FilledRowsEndOnePixelShortOfTheOutline) {
  // Outline row i spans the gap from its own half-width n to the row before's; the filled row
  // covers cx - n to cx + n - 1.
  const int cx = 320, cy = 240, ry = 40;
  DrawEllipse(cx, cy, 60, ry, 3);
  Points outline = Painted();
  FillOnCard(0, 0, 307200);
  FillEllipse(cx, cy, 60, ry, 3);
  Points fill = Painted();
  for (int y = cy + 1; y <= cy + ry; ++y) {
    int innerRight = 9999, innerLeft = -1, outerRight = -1, fillLeft = 9999, fillRight = -1;
    for (auto [x, py] : outline) {
      if (py != y) continue;
      if (x >= cx) innerRight = std::min(innerRight, x);
      if (x <= cx) innerLeft = std::max(innerLeft, x);
      outerRight = std::max(outerRight, x);
    }
    for (auto [x, py] : fill) {
      if (py != y) continue;
      fillLeft = std::min(fillLeft, x);
      fillRight = std::max(fillRight, x);
    }
    if (y == cy + ry) {
      EXPECT_EQ(fillRight, outerRight - 1) << y;
    } else {
      EXPECT_EQ(fillRight, innerRight - 1) << y;
      EXPECT_EQ(fillLeft, innerLeft) << y;
    }
  }
}

TEST_F(Drawing, TextTakesTheLowByteOfTheColourAndLeavesTheLastCharacter) {
  TextColour = 0x01F5;
  CurrentChar = 'Q';
  DrawText(0, 0, MakePString(""));
  EXPECT_EQ(CurrentChar, 'Q');
  EXPECT_TRUE(Painted().empty());
  DrawText(8, 8, MakePString("AbC"));
  EXPECT_EQ(CurrentChar, 'C');
  int painted = 0;
  for (auto [x, y] : Painted()) {
    EXPECT_EQ(VideoMemory[y * 640 + x], 0xF5);
    ++painted;
  }
  int bits = 0;
  for (uint8_t c : {'A', 'b', 'C'}) {
    for (int r = 0; r < 16; ++r) bits += __builtin_popcount(Font8x16[c * 16 + r]);
  }
  EXPECT_EQ(painted, bits);
}

TEST_F(Drawing, GlyphAcrossABankBoundaryIsDrawnWhole) {
  TextColour = 1;
  CurrentChar = 0xDB;  // the full block
  DrawChar(252, 95);   // rows 95-110 straddle bank 0's end at row 102
  Points p = Painted();
  int expected = 0;
  for (int r = 0; r < 16; ++r) expected += __builtin_popcount(Font8x16[0xDB * 16 + r]);
  EXPECT_EQ(static_cast<int>(p.size()), expected);
  EXPECT_GT(expected, 0);
}

TEST_F(Drawing, DoubleTextIsTwiceTheSize) {
  TextColour = 1;
  DrawText(0, 0, MakePString("8"));
  Points single = Painted();
  FillOnCard(0, 0, 307200);
  DrawTextDouble(100, 100, MakePString("8"));
  Points twice = Painted();
  EXPECT_EQ(twice.size(), single.size() * 4);
  for (auto [x, y] : single) {
    EXPECT_TRUE(twice.count({100 + 2 * x + 1, 100 + 2 * y + 1}));
  }
}

}  // namespace
