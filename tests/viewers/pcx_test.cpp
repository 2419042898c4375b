#include "viewers/pcx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/framebuffer.h"
#include "graphics/mouse.h"
#include "graphics/palette.h"
#include "host/core/render.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/vbios.h"
#include "platform/video.h"
#include "pngio/pngio.h"
#include "shell/shell.h"
#include "tests/support/machine.h"
#include "viewers/picture.h"

namespace {

constexpr uint8_t kUntouched = 0xEE;

std::string Repeat(size_t n, uint8_t b) {
  return std::string(n, static_cast<char>(b));
}

// Entry i is (i, 255 - i, 4 * (i % 64)): every byte below C0h except where i is small.
std::string TestPalette() {
  std::string p;
  for (int i = 0; i < 256; ++i) {
    p += static_cast<char>(i);
    p += static_cast<char>(255 - i);
    p += static_cast<char>(4 * (i % 64));
  }
  return p;
}

// A header of run codes that would wreck the picture if it were decoded, the stream, the
// palette marker and the palette.
std::string PcxFile(const std::string& stream, const std::string& palette = TestPalette()) {
  return Repeat(kPcxHeaderBytes, 0xC5) + stream + "\x0C" + palette;
}

struct Pcx : ::testing::Test {
  TestMachine machine;
  void SetUp() override {
    SetGraphicsMode();
    ResetMouse();
    FillOnCard(0, kUntouched, kScreenWidth * kScreenHeight);
  }
};

// The screen holds `drawn` in raster order inside the rectangle, and nothing else changed.
void ExpectDrawn(int x, int y, int w, int h, const std::string& drawn) {
  for (int r = 0; r < kScreenHeight; ++r) {
    for (int c = 0; c < kScreenWidth; ++c) {
      size_t i = static_cast<size_t>((r - y) * w + (c - x));
      bool inside = c >= x && c < x + w && r >= y && r < y + h;
      uint8_t want = inside && i < drawn.size() ? static_cast<uint8_t>(drawn[i]) : kUntouched;
      ASSERT_EQ(VideoMemory[r * kScreenWidth + c], want) << "at " << c << "," << r;
    }
  }
}

struct StreamCase {
  const char* what;
  std::string stream;
  int16_t x, y, width, height;
  std::string drawn;  // the pixels in raster order; the rest of the rectangle stays
};

TEST_F(Pcx, DecodesTheRunLengthStream) {
  std::string head;  // 11999 single pixels: the run code is the last byte of the first fill
  for (int i = 0; i < 11999; ++i) head += static_cast<char>(i % 150);
  std::string tail;
  for (int i = 0; i < 156; ++i) tail += static_cast<char>(i % 100);
  const StreamCase cases[] = {
      {"a count at the very start", "\xC3\x07\x05", 10, 20, 4, 1, "\x07\x07\x07\x05"},
      {"C0h is one pixel of 192", "\xC0\xC1\xC0", 0, 0, 2, 1, "\xC0\xC0"},
      {"the longest run", "\xFF\x01\x02", 576, 479, 64, 1, Repeat(63, 1) + "\x02"},
      {"a run of 10 from column 315 goes on in the next row",
       Repeat(315, 1) + "\xCA\x09" + Repeat(315, 2), 0, 100, 320, 2,
       Repeat(315, 1) + Repeat(10, 9) + Repeat(315, 2)},
      {"a run stops at the picture's end", "\xC5\x09", 100, 50, 2, 1, "\x09\x09"},
      {"a count and its value byte in different fills", head + "\xC5\x2A" + tail, 0, 0, 640, 19,
       head + Repeat(5, 0x2A) + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FillOnCard(0, kUntouched, kScreenWidth * kScreenHeight);
    machine.WriteFile("pic.pcx", PcxFile(c.stream));
    DrawPcx("pic.pcx", c.x, c.y, c.width, c.height);
    ExpectDrawn(c.x, c.y, c.width, c.height, c.drawn);
  }
}

TEST_F(Pcx, PaletteComesFromTheLastBytesDividedByFour) {
  std::string palette = TestPalette();
  const uint8_t bytes[] = {255, 3, 0, 4, 128, 252};
  for (size_t i = 0; i < sizeof bytes; ++i) palette[i] = static_cast<char>(bytes[i]);
  // The marker before the palette is not checked.
  machine.WriteFile("pic.pcx", Repeat(kPcxHeaderBytes, 0) + "\x01" + "\x77" + palette);
  SetPaletteOnRetrace();  // a whole frame from the next retrace
  uint32_t loads = VideoCalls.dacBlock;
  uint64_t start = MachineMicros();
  DrawPcx("pic.pcx", 0, 0, 1, 1);
  EXPECT_EQ(VideoCalls.dacBlock, loads + 1);
  EXPECT_GE(MachineMicros(), NextRetraceEdge(start));  // loaded on the retrace
  const uint8_t want[] = {63, 0, 0, 1, 32, 63};
  for (size_t i = 0; i < sizeof want; ++i) {
    EXPECT_EQ(PaletteBuffer[i], want[i]) << i;
    EXPECT_EQ(Dac[i], want[i]) << i;
  }
  for (int i = 6; i < 768; ++i) ASSERT_EQ(Dac[i], static_cast<uint8_t>(palette[i]) >> 2) << i;
}

TEST_F(Pcx, AFileThatEndsEarlyDrawsWhatItHas) {
  // The stream runs on through the marker and the palette; the file's last byte is a run code
  // without its value.
  std::string palette;
  for (int i = 0; i < 767; ++i) palette += static_cast<char>(i % 64);
  palette += '\xC5';
  machine.WriteFile("short.pcx", PcxFile("\x03\x04", palette));
  DrawPcx("short.pcx", 0, 0, 640, 480);
  ExpectDrawn(0, 0, 640, 480, "\x03\x04\x0C" + palette.substr(0, 767));

  // 768 bytes in all: the palette is the whole file, the stream its bytes from 128 on.
  FillOnCard(0, kUntouched, kScreenWidth * kScreenHeight);
  machine.WriteFile("tiny.pcx", palette);
  DrawPcx("tiny.pcx", 0, 0, 640, 480);
  ExpectDrawn(0, 0, 640, 480, palette.substr(128, 639));
}

TEST_F(Pcx, FilesTooShortOrMissingEndTheProgram) {
  machine.WriteFile("short.pcx", Repeat(767, 1));
  machine.WriteFile("empty.pcx", "");
  EXPECT_EQ(ExitCodeOf([] { DrawPcx("short.pcx", 0, 0, 640, 480); }), 100);
  EXPECT_EQ(ExitCodeOf([] { DrawPcx("empty.pcx", 0, 0, 640, 480); }), 100);
  EXPECT_EQ(ExitCodeOf([] { DrawPcx("none.pcx", 0, 0, 640, 480); }), 2);
}

TEST_F(Pcx, AMissingFileFromTheMenuDoesNothing) {
  ShowPointer();
  FillOnCard(1000, 42, 1);
  uint32_t loads = VideoCalls.dacBlock;
  EXPECT_FALSE(ShowPcx("none.pcx", 0, 0, 640, 480));
  RunMenuAction(78);  // "Metal": no metal.pcx here either
  EXPECT_EQ(VideoMemory[1000], 42);
  EXPECT_EQ(VideoMemory[100000], kUntouched);
  EXPECT_EQ(VideoCalls.dacBlock, loads);
  EXPECT_TRUE(PointerShown);
}

// A 320 x 200 picture of colour 1 on a palette whose colour 0 is not black.
std::string MetalLikePicture() {
  std::string stream;
  for (int i = 0; i < 1015; ++i) stream += "\xFF\x01";  // 1015 runs of 63 ...
  stream += "\xF7\x01";                                 // ... and one of 55: 64000 pixels
  std::string palette = Repeat(768, 0);
  palette[0] = static_cast<char>(200), palette[1] = 100, palette[2] = 40;
  palette[4] = static_cast<char>(252);
  return PcxFile(stream, palette);
}

uint32_t ShotPixel(const pngio::RgbImage& shot, int x, int y) {
  const uint8_t* p = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

TEST(PcxView, ShowsOnColourZeroUntilAFreshClickThenFadesBackToTheMenu) {
  TestMachineOptions o;
  // Pressed while the picture is decoded, released; looked at; clicked away.
  o.script = "click 5 5\nwait 1000\nshot view.png\nclick 5 5\n";
  TestMachine machine(o);
  SetGraphicsMode();
  ResetMouse();
  machine.WriteFile("metal.pcx", MetalLikePicture());
  std::string background(kMekFileBytes, 0);
  for (uint32_t i = kMekPixelBytes; i < kMekFileBytes; ++i) background[i] = 7;
  machine.WriteFile("alap2.mek", background);
  FillOnCard(0, 0x55, kScreenWidth * kScreenHeight);
  uint32_t loads = VideoCalls.dacBlock;

  RunMenuAction(78);  // "Metal": metal.pcx at (160, 140), 320 x 200

  // One palette load, 64 fade steps at 640 x 480's 60 frames a second, the background's black
  // and its palette.
  EXPECT_EQ(VideoCalls.dacBlock, loads + 1 + 64 + 2);
  double seconds = MachineMicros() / 1e6;
  EXPECT_NEAR(seconds, 1.05 + 64 / 60.0 + 0.1, 0.05);
  for (uint8_t v : PaletteBuffer) ASSERT_EQ(v, 7);
  EXPECT_TRUE(PointerShown);

  pngio::RgbImage shot;
  ASSERT_EQ(pngio::ReadRgbPng(machine.directory() + "/view.png", &shot), "");
  uint32_t field = uint32_t{DacLevel(50)} << 16 | uint32_t{DacLevel(25)} << 8 | DacLevel(10);
  uint32_t green = uint32_t{DacLevel(63)} << 8;
  const struct {
    int x, y;
    uint32_t rgb;
  } spots[] = {{0, 0, field},     {159, 140, field}, {160, 140, green}, {479, 339, green},
               {480, 339, field}, {479, 340, field}, {639, 479, field}, {320, 240, green}};
  for (const auto& s : spots) EXPECT_EQ(ShotPixel(shot, s.x, s.y), s.rgb) << s.x << "," << s.y;
}

}  // namespace
