#include "host/core/frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/draw.h"
#include "graphics/framebuffer.h"
#include "platform/vbios.h"
#include "platform/video.h"
#include "tests/support/machine.h"

namespace {

// The frame drawn from nothing at the same moment: what a partial update must equal.
std::vector<uint32_t> Fresh(int w, int h, Scaling scale, uint64_t micros) {
  Frame frame;
  frame.Layout(w, h, scale);
  FrameRect r;
  frame.Update(micros, &r);
  return std::vector<uint32_t>(frame.pixels(), frame.pixels() + w * h);
}

bool Same(const Frame& frame, const std::vector<uint32_t>& expected) {
  return std::memcmp(frame.pixels(), expected.data(), expected.size() * 4) == 0;
}

}  // namespace

TEST(WindowFrame, NoChangeDrawsNothingAndOneCellOnlyItsTextRow) {
  TestMachine machine;
  const uint64_t t = 100000;  // one blink phase throughout
  // 1280 x 960: a text row is 38.4 window rows, so rows share their edges.
  Frame frame;
  frame.Layout(1280, 960, Scaling::Sharp);
  FrameRect r;
  ASSERT_TRUE(frame.Update(t, &r));
  EXPECT_EQ(r.h, 960);

  FrameCounters before = frame.counters();
  EXPECT_FALSE(frame.Update(t, &r));
  EXPECT_EQ(frame.counters().updates, before.updates);
  EXPECT_EQ(frame.counters().sourceRows, before.sourceRows);
  EXPECT_EQ(frame.counters().looks, before.looks + 1);

  TextWrite((12 * kTextColumns + 40) * 2, 'X');
  TextWrite((12 * kTextColumns + 40) * 2 + 1, 0x1E);
  before = frame.counters();
  ASSERT_TRUE(frame.Update(t, &r));
  // Row 12's sixteen scanlines, and the neighbours' next to them where the edges blend.
  EXPECT_GE(frame.counters().lastSourceFirst, 12 * 16 - 1);
  EXPECT_LE(frame.counters().lastSourceLast, 13 * 16);
  EXPECT_LE(frame.counters().sourceRows - before.sourceRows, 18u);
  EXPECT_GE(r.y, 12 * 960 / 25 - 1);
  EXPECT_LE(r.y + r.h, 13 * 960 / 25 + 2);
  EXPECT_TRUE(Same(frame, Fresh(1280, 960, Scaling::Sharp, t)));
}

// In 640 x 480 a look compares only the scanlines written to since the last look: none when
// nobody drew, and a pixel's own scanline (or its block's two) when one was drawn.
TEST(WindowFrame, ALookComparesOnlyWhatWasWritten) {
  TestMachine machine;
  const uint64_t t = 100000;
  Int10h_VesaSetMode(0x101);
  Frame frame, other;
  frame.Layout(1280, 960, Scaling::Sharp);
  other.Layout(1280, 960, Scaling::Sharp);
  FrameRect r;
  ASSERT_TRUE(frame.Update(t, &r));
  ASSERT_TRUE(other.Update(t, &r));
  FrameCounters before = frame.counters();
  EXPECT_FALSE(frame.Update(t, &r));
  EXPECT_EQ(frame.counters().compared, before.compared);

  PutPixel(300, 200, 15);
  before = frame.counters();
  ASSERT_TRUE(frame.Update(t, &r));
  EXPECT_GE(frame.counters().compared - before.compared, 1u);
  EXPECT_LE(frame.counters().compared - before.compared, 2u);
  EXPECT_TRUE(Same(frame, Fresh(1280, 960, Scaling::Sharp, t)));
  // A second frame looking at the same card sees the pixel too.
  ASSERT_TRUE(other.Update(t, &r));
  EXPECT_TRUE(Same(other, Fresh(1280, 960, Scaling::Sharp, t)));

  // A box, drawn as runs of bytes across the banks, is seen whole.
  FillBox(0, 100, 639, 379, 3);
  ASSERT_TRUE(frame.Update(t, &r));
  EXPECT_TRUE(Same(frame, Fresh(1280, 960, Scaling::Sharp, t)));
}

TEST(WindowFrame, PartialUpdatesEqualAFreshFrame) {
  TestMachine machine;
  const uint64_t t = 100000;
  struct Case {
    int w, h;
    Scaling scale;
  } kCases[] = {{1280, 960, Scaling::Integer},
                {1000, 700, Scaling::Sharp},
                {1000, 700, Scaling::Fill},
                {500, 400, Scaling::Sharp}};
  for (const Case& c : kCases) {
    Int10h_SetMode(0x03);
    Frame frame;
    frame.Layout(c.w, c.h, c.scale);
    FrameRect r;
    frame.Update(t, &r);
    // Text: a scrolled screen and a moved cursor.
    for (int i = 0; i < kTextColumns * kTextRows; ++i) {
      TextWrite(i * 2, static_cast<uint8_t>('A' + i % 26));
      TextWrite(i * 2 + 1, static_cast<uint8_t>(i % 0x7F));
    }
    Int10h_SetCursorPosition(20, 5);
    frame.Update(t, &r);
    EXPECT_TRUE(Same(frame, Fresh(c.w, c.h, c.scale, t))) << c.w;

    // 640 x 480: two scanlines changed are the only ones drawn again, with their neighbours
    // where the edges blend.
    Int10h_VesaSetMode(0x101);
    frame.Update(t, &r);
    uint64_t rows = frame.counters().sourceRows;
    FillOnCard(333 * 640 + 100, 15, 40);
    FillOnCard(334 * 640 + 100, 9, 40);
    ASSERT_TRUE(frame.Update(t, &r));
    EXPECT_LE(frame.counters().sourceRows - rows, 4u) << c.w;
    EXPECT_TRUE(Same(frame, Fresh(c.w, c.h, c.scale, t))) << c.w;
  }
}

// Drawn into a buffer of another's (the window's surface, its rows wider than the frame), the
// frame has the same pixels as in its own and leaves the rest of each row alone.
TEST(WindowFrame, DrawsTheSamePixelsIntoAWiderTarget) {
  TestMachine machine;
  const uint64_t t = 100000;
  const int w = 1280, h = 960, pitch = 1300;
  for (uint8_t mode : {uint8_t{0x03}, uint8_t{0x13}}) {
    Int10h_SetMode(mode);
    std::vector<uint32_t> target(static_cast<size_t>(pitch) * h, 0xABCDEFu);
    Frame own, into;
    own.Layout(w, h, Scaling::Sharp);
    into.Layout(w, h, Scaling::Sharp, target.data(), pitch);
    FrameRect r;
    for (int step = 0; step < 2; ++step) {
      // The whole screen, then a band of it.
      for (int i = step * 900; i < (step ? 1300 : 4000); ++i) {
        if (mode == 0x03) {
          TextWrite(i, static_cast<uint8_t>(i * 7 + step));
        } else {
          uint8_t cells[16];
          for (int k = 0; k < 16; ++k) cells[k] = static_cast<uint8_t>(i + k + step);
          StoreOnCard(i * 16, cells, sizeof cells);
        }
      }
      own.Update(t, &r);
      into.Update(t, &r);
      int differing = 0, touched = 0;
      for (int y = 0; y < h; ++y) {
        differing +=
            std::memcmp(own.pixels() + y * w, &target[static_cast<size_t>(y) * pitch], w * 4) != 0;
        for (int x = w; x < pitch; ++x)
          touched += target[static_cast<size_t>(y) * pitch + x] != 0xABCDEFu;
      }
      EXPECT_EQ(differing, 0) << int{mode} << " step " << step;
      EXPECT_EQ(touched, 0) << int{mode} << " step " << step;
    }
  }
}

// The window takes the picture when the program waits and draws it at the display's next
// refresh: what the program draws in between stays out of it, and two pictures taken before a
// refresh are drawn once.
TEST(WindowFrame, DrawsThePictureTakenNotTheMemoryAfterIt) {
  TestMachine machine;
  const uint64_t t = 100000;
  Int10h_SetMode(0x13);
  Frame frame;
  frame.Layout(1280, 960, Scaling::Sharp);
  FrameRect r;
  ASSERT_TRUE(frame.Update(t, &r));
  FillOnCard(10 * 320, 4, 320);
  ASSERT_TRUE(frame.Capture(t));
  FillOnCard(150 * 320, 9, 320);
  ASSERT_TRUE(frame.Capture(t));
  std::vector<uint32_t> taken = Fresh(1280, 960, Scaling::Sharp, t);
  // Half a frame drawn after the second picture was taken.
  FillOnCard(60 * 320, 12, 320 * 40);
  uint64_t rows = frame.counters().sourceRows;
  ASSERT_TRUE(frame.Draw(&r));
  EXPECT_TRUE(Same(frame, taken));
  EXPECT_LE(frame.counters().sourceRows - rows, 6u);  // lines 10 and 150 with their neighbours
  EXPECT_LE(r.y, 10 * 960 / 200);
  EXPECT_GE(r.y + r.h, 151 * 960 / 200);
  EXPECT_FALSE(frame.Draw(&r));
}
