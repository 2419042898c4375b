#include "platform/intr.h"

#include <gtest/gtest.h>

#include "platform/mouse.h"
#include "platform/video.h"
#include "tests/support/machine.h"

namespace {

TEST(Intr, MouseStateComesBackInTheRegisterBlock) {
  TestMachine machine;
  RegisterBlock r;
  Intr(0x33, r);  // reset
  EXPECT_EQ(r.ax, 0xFFFF);
  MouseHostMove(100, 50);
  MouseHostButtons(2);
  r = RegisterBlock{};
  r.ax = 3;
  Intr(0x33, r);
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 50);
}

TEST(Intr, WithoutAMouseDriverTheRegistersStayAsLoaded) {
  TestMachineOptions options;
  options.settings.mouse = false;
  TestMachine machine(options);
  MouseHostButtons(1);
  RegisterBlock r;
  r.ax = 3;
  Intr(0x33, r);
  EXPECT_EQ(r.ax, 3);
  EXPECT_EQ(r.bx, 0);
}

TEST(Intr, VideoModeAndCurrentMode) {
  TestMachine machine;
  RegisterBlock r;
  r.ax = 0x0013;
  Intr(0x10, r);
  r = RegisterBlock{};
  r.ax = 0x0F00;
  Intr(0x10, r);
  EXPECT_EQ(r.ax & 0xFF, 0x13);
  EXPECT_EQ(Display.width, 320);
}

TEST(Intr, FarBlocksLieInConventionalMemoryAndFarPointersStayInside) {
  TestMachine machine;
  FarBlock a = AllocateFar(26), b = AllocateFar(12);
  ASSERT_NE(a.bytes, nullptr);
  ASSERT_NE(b.bytes, nullptr);
  EXPECT_EQ(FarPointer(a.segment, a.offset, 26), a.bytes);
  EXPECT_GE(b.bytes, a.bytes + 26);
  EXPECT_EQ(FarPointer(0x9FFF, 0x000F, 1), ConventionalMemory + kConventionalBytes - 1);
  EXPECT_EQ(FarPointer(0x9FFF, 0x000F, 2), nullptr);
  EXPECT_EQ(FarPointer(0xFFFF, 0xFFFF, 1), nullptr);
}

}  // namespace
