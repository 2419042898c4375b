#include "graphics/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/framebuffer.h"
#include "graphics/mouse.h"
#include "platform/clock.h"
#include "platform/mouse.h"
#include "platform/vbios.h"
#include "platform/video.h"
#include "tests/support/machine.h"

namespace {

TEST(Palette, BlackPaletteLoadsAtOnce) {
  TestMachine machine;
  std::memset(PaletteBuffer, 40, sizeof PaletteBuffer);
  LoadDac();
  uint64_t start = MachineMicros();
  uint32_t loads = VideoCalls.dacBlock;
  BlackPalette();
  EXPECT_EQ(VideoCalls.dacBlock, loads + 1);
  EXPECT_LE(MachineMicros() - start, kVideoBiosMicros + 768 * kDacWriteMicros);  // no retrace wait
  for (uint8_t v : Dac) ASSERT_EQ(v, 0);
  for (uint8_t v : PaletteBuffer) ASSERT_EQ(v, 0);
}

TEST(Palette, FadeOutTakes64RetraceLoads) {
  for (uint8_t start : {uint8_t{63}, uint8_t{0}}) {
    TestMachine machine;
    std::memset(PaletteBuffer, start, sizeof PaletteBuffer);
    uint32_t loads = VideoCalls.dacBlock;
    uint64_t begin = MachineMicros();
    FadeOut();
    EXPECT_EQ(VideoCalls.dacBlock, loads + 64);
    for (uint8_t v : PaletteBuffer) ASSERT_EQ(v, 0);
    // About 64 frames at 70 a second.
    EXPECT_NEAR((MachineMicros() - begin) / 1e6, 64 / 70.0, 0.03) << int(start);
  }
}

TEST(Palette, FadeStepsEachIntensityDownByOne) {
  // The DAC after each load, as the running machine shows it.
  std::vector<std::vector<uint8_t>> loaded;
  uint32_t seenLoads = 0;
  auto look = [&] {
    if (VideoCalls.dacBlock == seenLoads) return;
    seenLoads = VideoCalls.dacBlock;
    loaded.emplace_back(Dac, Dac + 768);
  };
  TestMachineOptions o;
  o.onPoll = look;
  TestMachine machine(o);
  seenLoads = VideoCalls.dacBlock;
  for (int i = 0; i < 768; ++i) PaletteBuffer[i] = static_cast<uint8_t>(i % 64);
  SetPaletteOnRetrace();
  FadeOut();
  look();  // the last load has no poll after it
  // The start, then 64 steps, each one level darker down to 0.
  ASSERT_EQ(loaded.size(), 65u);
  for (int step = 0; step <= 64; ++step) {
    for (int i = 0; i < 768; ++i) {
      ASSERT_EQ(loaded[step][i], std::max(0, i % 64 - step)) << "step " << step << ", entry " << i;
    }
  }
}

TEST(Waits, ClickWaitFirstWaitsForTheRelease) {
  TestMachineOptions o;
  // Held from before the call, released at 1 s, pressed again at 3 s.
  o.script = "press left\nwait 1000\nrelease left\nwait 2000\npress left\n";
  TestMachine machine(o);
  SetGraphicsMode();
  ResetMouse();
  uint64_t start = MachineMicros();
  WaitTicksOrClick(100);
  EXPECT_NEAR((MachineMicros() - start) / 1e6, 3.0, 0.06);
}

TEST(Waits, ClickWaitWithoutClickLastsItsTicks) {
  TestMachine machine;
  ResetMouse();
  uint64_t start = MachineMicros();
  WaitTicksOrClick(100);
  EXPECT_NEAR((MachineMicros() - start) / 1e6, 100 * 65536 / 1193180.0, 0.06);
  start = MachineMicros();
  WaitTicksOrClick(0);
  EXPECT_EQ(MachineMicros(), start);
}

}  // namespace
