#include "viewers/picture.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/framebuffer.h"
#include "graphics/palette.h"
#include "platform/vbios.h"
#include "platform/video.h"
#include "shell/shell.h"
#include "tests/support/machine.h"

namespace {

// A .mek picture whose pixel at address a is a % 251 and whose palette is i % 64.
std::string Mek(size_t cut = 0) {
  std::string s(kMekFileBytes, 0);
  for (uint32_t a = 0; a < kMekPixelBytes; ++a) s[a] = static_cast<char>(a % 251);
  for (uint32_t i = 0; i < 768; ++i) s[kMekPixelBytes + i] = static_cast<char>(i % 64);
  s.resize(s.size() - cut);
  return s;
}

struct Pictures : ::testing::Test {
  TestMachine machine;
  void SetUp() override { SetGraphicsMode(); }
};

TEST_F(Pictures, ShowPictureFillsTheScreenAndLoadsThePalette) {
  std::string mek = Mek();
  mek[307199] = 5;  // bottom-right corner: bank 4, window offset 45055
  machine.WriteFile("pic.mek", mek);
  ShowPicture("pic.mek");
  EXPECT_EQ(CurrentBank, 4);
  EXPECT_EQ(GetPixel(639, 479), 5);
  EXPECT_EQ(BankWindow[45055], 5);
  for (uint32_t a = 0; a < 307199; ++a) ASSERT_EQ(VideoMemory[a], a % 251) << a;
  for (int i = 0; i < 768; ++i) {
    ASSERT_EQ(PaletteBuffer[i], i % 64);
    ASSERT_EQ(Dac[i], i % 64);
  }
}

TEST_F(Pictures, TruncatedOrMissingPicturesEndTheProgram) {
  machine.WriteFile("short.mek", Mek(1));
  EXPECT_EQ(ExitCodeOf([] { ShowPicture("short.mek"); }), 100);
  EXPECT_EQ(ExitCodeOf([] { ShowPicture("none.mek"); }), 2);
  EXPECT_EQ(ExitCodeOf([] { LoadPalette("short.mek", kMekPixelBytes); }), 100);
}

TEST_F(Pictures, LoadPaletteReadsAtItsOffset) {
  machine.WriteFile("pic.mek", Mek());
  LoadPalette("pic.mek", kMekPixelBytes);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(Dac[i], i % 64);
}

// Copies a width x height rectangle of bytes counting up from 1 and checks every pixel.
void CheckRect(TestMachine& machine, uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
  std::string bytes(static_cast<size_t>(w) * h, 0);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(1 + i % 200);
  machine.WriteFile("rect.tad", "PAD" + bytes);
  FillOnCard(0, 0, kVideoMemorySize);
  ShowPictureRect(x, y, w, h, "rect.tad", 3);
  for (uint32_t r = 0; r < 480; ++r) {
    for (uint32_t c = 0; c < 640; ++c) {
      bool inside = r >= y && r < uint32_t{y} + h && c >= x && c < uint32_t{x} + w;
      uint8_t want = inside ? static_cast<uint8_t>(1 + ((r - y) * w + (c - x)) % 200) : 0;
      ASSERT_EQ(VideoMemory[r * 640 + c], want) << "at " << c << "," << r;
    }
  }
}

TEST_F(Pictures, RectanglesCrossBankBoundariesWhole) {
  CheckRect(machine, 320, 400, 123, 81);  // row 409 splits 64 + 59 between banks 3 and 4
  EXPECT_EQ(CurrentBank, 4);
  CheckRect(machine, 198, 400, 123, 81);
  CheckRect(machine, 0, 0, 640, 480);
  // A row ending exactly on the bank end (65536 = 102 * 640 + 256): an empty second read.
  CheckRect(machine, 156, 100, 100, 5);
  // A row starting exactly at a bank end.
  CheckRect(machine, 256, 100, 10, 5);
}

TEST_F(Pictures, EmptyRectangleStillOpensItsFile) {
  machine.WriteFile("rect.tad", "");
  ShowPictureRect(10, 10, 10, 0, "rect.tad", 0);
  EXPECT_EQ(ExitCodeOf([] { ShowPictureRect(10, 10, 10, 0, "gone.tad", 0); }), 2);
}

TEST_F(Pictures, ViewPictureOfAMissingFileChangesNothing) {
  FillOnCard(1000, 42, 1);
  uint32_t loads = VideoCalls.dacBlock;
  EXPECT_FALSE(ViewPicture("nothere.mek"));
  RunMenuAction(9);  // "Kolibrimag logó": no kmlogo.mek here either
  EXPECT_EQ(VideoMemory[1000], 42);
  EXPECT_EQ(VideoCalls.dacBlock, loads);
}

}  // namespace
