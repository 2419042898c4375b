#include "graphics/framebuffer.h"

#include <gtest/gtest.h>

#include "platform/vbios.h"
#include "platform/video.h"
#include "tests/support/machine.h"

namespace {

struct FrameBuffer : ::testing::Test {
  TestMachine machine;
  void SetUp() override {
    SetGraphicsMode();
    CurrentBank = 255;
  }
};

TEST_F(FrameBuffer, FirstPixelSelectsEvenInBankZero) {
  uint32_t before = VideoCalls.vesaWindow;
  PutPixel(0, 0, 7);
  EXPECT_EQ(VideoCalls.vesaWindow, before + 2);  // window A, then B
  EXPECT_EQ(CurrentBank, 0);
  EXPECT_EQ(VideoMemory[0], 7);
}

TEST_F(FrameBuffer, PixelsLandAtTheirLinearAddress) {
  const struct {
    uint16_t x, y;
    uint32_t address;
    uint8_t bank;
  } kCases[] = {
      {255, 102, 0xFFFF, 0},  {256, 102, 0x10000, 1}, {639, 479, 307199, 4},       {640, 0, 640, 0},
      {384, 409, 0x40000, 4}, {0, 480, 307200, 4},    {10, 492, 492 * 640 + 10, 4}};
  for (const auto& c : kCases) {
    PutPixel(c.x, c.y, 0x5A);
    EXPECT_EQ(CurrentBank, c.bank) << c.x << "," << c.y;
    EXPECT_EQ(VideoMemory[c.address], 0x5A) << c.x << "," << c.y;
    EXPECT_EQ(GetPixel(c.x, c.y), 0x5A);
  }
  EXPECT_EQ(GetPixel(0, 1), 0x5A);  // (640, 0) is the first pixel of row 1
}

TEST_F(FrameBuffer, SelectsOnlyWhenTheBankChanges) {
  PutPixel(1, 1, 1);
  uint32_t before = VideoCalls.vesaWindow;
  PutPixel(2, 1, 1);
  GetPixel(3, 1);
  EXPECT_EQ(VideoCalls.vesaWindow, before);
  SelectPixelBank(4, 1);
  EXPECT_EQ(VideoCalls.vesaWindow, before + 2);
}

TEST_F(FrameBuffer, ClearScreenEndsOnBankFive) {
  FillOnCard(0, 9, 5 * kBankSize);
  ClearScreen();
  EXPECT_EQ(CurrentBank, 5);
  EXPECT_EQ(Display.bank, 5u);
  for (uint32_t i = 0; i < 5 * kBankSize; ++i) ASSERT_EQ(VideoMemory[i], 0) << i;
  uint32_t before = VideoCalls.vesaWindow;
  PutPixel(0, 0, 3);
  EXPECT_EQ(VideoCalls.vesaWindow, before + 2);
  EXPECT_EQ(VideoMemory[0], 3);
}

TEST_F(FrameBuffer, ClearContentAreaKeepsTopStripAndButtonBar) {
  FillOnCard(0, 9, 307200);
  ClearContentArea();
  EXPECT_EQ(CurrentBank, 3);
  EXPECT_EQ(GetPixel(0, 99), 9);
  EXPECT_EQ(GetPixel(639, 99), 9);
  EXPECT_EQ(GetPixel(0, 100), 0);
  EXPECT_EQ(GetPixel(639, 381), 0);
  EXPECT_EQ(GetPixel(0, 382), 9);
  for (uint32_t y = 100; y <= 381; ++y) ASSERT_EQ(VideoMemory[y * 640 + 320], 0);
}

TEST_F(FrameBuffer, BanksBeyondTheCardDropWrites) {
  PutPixel(0, 0xFFFF, 1);  // linear 27FFE80h: bank 7Fh, far past the card's 1 MiB
  EXPECT_EQ(CurrentBank, 0x7F);
  EXPECT_EQ(SelectPixelBank(0, 0xFFFF), 0);
  for (uint32_t i = 0; i < kVideoMemorySize; ++i) ASSERT_EQ(VideoMemory[i], 0) << i;
}

}  // namespace
