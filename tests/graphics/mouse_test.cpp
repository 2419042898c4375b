#include "graphics/mouse.h"

#include <gtest/gtest.h>

#include "graphics/framebuffer.h"
#include "platform/clock.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "tests/support/machine.h"

namespace {

struct Pointer : ::testing::Test {
  TestMachine machine;
  void SetUp() override {
    SetGraphicsMode();
    ResetMouse();
    SetMouseRange();
    PointerShown = false;
    PointerX = PointerY = PointerOldX = PointerOldY = 0;
    // A recognisable background: every pixel its address' low byte, never 00h or FFh.
    std::vector<uint8_t> background(5 * kBankSize);
    for (uint32_t i = 0; i < background.size(); ++i) background[i] = Background(i);
    StoreOnCard(0, background.data(), background.size());
  }
  uint8_t Background(uint32_t address) { return static_cast<uint8_t>(1 + address % 250); }
};

TEST_F(Pointer, PictureSitsBelowRightOfTheHotSpot) {
  ShowPointer();
  EXPECT_EQ(VideoMemory[0], Background(0));   // (0, 0) is never covered
  EXPECT_EQ(VideoMemory[1 * 640 + 1], 0x00);  // the tip's outline at (1, 1)
  EXPECT_EQ(VideoMemory[2 * 640 + 2], 0xFF);
  EXPECT_EQ(VideoMemory[1 * 640 + 16], Background(1 * 640 + 16));
}

TEST_F(Pointer, ShowAndHideAreIdempotentAndRestoreEveryPixel) {
  PointerX = PointerOldX = 625;
  PointerY = PointerOldY = 465;
  ShowPointer();
  ShowPointer();  // drawn once: the save buffer does not pick up the pointer
  uint32_t changed = 0;
  for (uint32_t i = 0; i < 5 * kBankSize; ++i) changed += VideoMemory[i] != Background(i);
  EXPECT_GT(changed, 0u);
  HidePointer();
  HidePointer();
  for (uint32_t i = 0; i < 5 * kBankSize; ++i) ASSERT_EQ(VideoMemory[i], Background(i)) << i;
}

TEST_F(Pointer, TransparentBytesAreSavedButNotDrawn) {
  PointerX = PointerOldX = 100;
  PointerY = PointerOldY = 100;
  ShowPointer();
  // Row 1, column 15 is transparent in the picture.
  uint32_t a = 101 * 640 + 115;
  EXPECT_EQ(VideoMemory[a], Background(a));
  EXPECT_EQ(PointerSaveBuffer[14], Background(a));
}

TEST_F(Pointer, TrackingMovesAndAlwaysWaits17ms) {
  ShowPointer();
  MouseHostMove(200, 150);
  uint64_t start = MachineMicros();
  TrackPointer();
  EXPECT_GE(MachineMicros() - start, 17000u);  // and the bank switches of the redraw
  EXPECT_EQ(PointerOldX, 200);
  EXPECT_EQ(VideoMemory[151 * 640 + 201], 0x00);
  EXPECT_EQ(VideoMemory[1 * 640 + 1], Background(1 * 640 + 1));  // erased at the old place
  start = MachineMicros();
  TrackPointer();  // unmoved: draws nothing, still waits
  EXPECT_EQ(MachineMicros() - start, 17000u);
  HidePointer();
  for (uint32_t i = 0; i < 5 * kBankSize; ++i) ASSERT_EQ(VideoMemory[i], Background(i)) << i;
}

TEST_F(Pointer, DriverClampsToTheRangeAndReportsBothButtons) {
  MouseHostMove(639, 479);
  EXPECT_EQ(MouseX(), 625);
  EXPECT_EQ(MouseY(), 465);
  MouseHostButtons(3);
  EXPECT_TRUE(LeftButton());
  EXPECT_TRUE(RightButton());
  SetMousePosition(310, 240);
  EXPECT_EQ(MouseX(), 310);
  EXPECT_EQ(MouseY(), 240);
}

TEST_F(Pointer, MonogramStaysInsideItsColumns) {
  // Rows 14-27 hold the outline's end (columns 1-2 of row 14, column 1 of row 15) and the letter
  // in columns 4-15, reaching column 15 in rows 24-26.
  for (int row = 14; row <= 27; ++row) {
    for (int col = 1; col <= 15; ++col) {
      uint8_t c = PointerImage[(row - 1) * 15 + col - 1];
      if (c == kPointerTransparent) continue;
      bool outlineEnd = (row == 14 && col <= 2) || (row == 15 && col == 1);
      EXPECT_TRUE(outlineEnd || col >= 4) << row << "," << col;
    }
  }
  for (int row = 24; row <= 26; ++row) {
    EXPECT_NE(PointerImage[(row - 1) * 15 + 14], kPointerTransparent) << row;
  }
}

}  // namespace
