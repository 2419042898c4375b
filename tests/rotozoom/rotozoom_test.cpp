#include "rotozoom/rotozoom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/intr.h"
#include "platform/vbios.h"
#include "platform/video.h"
#include "tests/support/machine.h"

namespace {

// A texture whose every texel tells its row and column apart from its neighbours'.
std::vector<uint8_t> TestTexture() {
  std::vector<uint8_t> t(kTextureBytes);
  for (int r = 0; r < 256; ++r) {
    for (int c = 0; c < 256; ++c) t[r * 256 + c] = static_cast<uint8_t>(r * 17 + c * 5 + (r >> 4));
  }
  return t;
}

// The texel that pixel (x, y) shows, from the closed form of the drawing.
uint8_t Expected(const std::vector<uint8_t>& t, int16_t s, int16_t c, int x, int y) {
  uint16_t u = static_cast<uint16_t>(0x8000 + s * (x - 159) - c * (y - 99));
  uint16_t v = static_cast<uint16_t>(0x8000 + c * (x - 159) + s * (y - 99));
  return t[(v >> 8) * 256 + (u >> 8)];
}

TEST(Rotozoom, FirstFrameStandsUprightPixelForPixel) {
  TestMachine machine;
  std::vector<uint8_t> texture = TestTexture();
  Texture = texture.data();
  SetMode13h();
  int16_t s, c;
  FrameSineCosine(90, 1000, &s, &c);
  EXPECT_EQ(s, 1000);
  EXPECT_EQ(c, 0);
  DrawRotozoom(s, c);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Columns follow x and rows follow y, 1000/256 texels a pixel.
      int u = 0x8000 + 1000 * (x - 159), v = 0x8000 + 1000 * (y - 99);
      ASSERT_EQ(BankWindow[y * 320 + x], texture[((v >> 8) & 255) * 256 + ((u >> 8) & 255)])
          << x << "," << y;
    }
  }
  EXPECT_EQ(BankWindow[99 * 320 + 159], texture[128 * 256 + 128]);
  EXPECT_EQ(BankWindow[99 * 320 + 160], texture[128 * 256 + 131]);
  Texture = nullptr;
}

TEST(Rotozoom, EveryFrameOfAPassTurnsAboutTheTextureCentre) {
  TestMachine machine;
  std::vector<uint8_t> texture = TestTexture();
  Texture = texture.data();
  ChooseFromCommandTail();
  SetMode13h();
  for (int frame = 0; frame < 1200; ++frame) {
    int16_t s, c;
    FrameSineCosine(Angle, Zoom, &s, &c);
    DrawRotozoom(s, c);
    ASSERT_EQ(BankWindow[99 * 320 + 159], texture[128 * 256 + 128]) << frame;
    ASSERT_EQ(BankWindow[99 * 320 + 160], Expected(texture, s, c, 160, 99)) << frame;
    if (frame % 37 == 0) {
      for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
          ASSERT_EQ(BankWindow[y * 320 + x], Expected(texture, s, c, x, y))
              << "frame " << frame << " at " << x << "," << y;
        }
      }
    }
    StepAnimation();
  }
  Texture = nullptr;
}

TEST(Rotozoom, AFrameLastsUntilTheNextRetraceSoTheAnimationRunsAt70Hz) {
  TestMachine machine;
  std::vector<uint8_t> texture = TestTexture();
  Texture = texture.data();
  SetMode13h();
  uint64_t start = MachineMicros();
  for (int i = 0; i < 70; ++i) DrawRotozoom(1000, 0);
  uint64_t elapsed = MachineMicros() - start;
  EXPECT_GT(elapsed, 990000u);
  EXPECT_LE(elapsed, 1000000u);
  EXPECT_TRUE(InVerticalRetrace(MachineMicros()));
  Texture = nullptr;
}

TEST(Rotozoom, TheTailChoosesThePictureAndTheDirectionOfTurning) {
  const struct {
    const char* tail;
    const char* picture;
    int step;
  } kCases[] = {{"", "Dryp256.pic", 1},
                {" \t ", "Dryp256.pic", 1},
                {"a", "Cicl256.pic", -1},
                {"x y z", "Cicl256.pic", -1}};
  for (const auto& k : kCases) {
    TestMachineOptions options;
    options.settings.commandTail = k.tail;
    TestMachine machine(options);
    ChooseFromCommandTail();
    EXPECT_STREQ(PicFileName, k.picture) << k.tail;
    std::vector<int> angles;
    for (int i = 0; i < 800; ++i) {
      angles.push_back(Angle);
      ASSERT_GE(Angle, 0);
      ASSERT_LE(Angle, 359);
      StepAnimation();
    }
    for (int i = 0; i < 800; ++i) {
      ASSERT_EQ(angles[i], ((90 + k.step * i) % 360 + 360) % 360) << k.tail << " frame " << i;
    }
    if (k.step < 0) {
      EXPECT_EQ(angles[90], 0);
      EXPECT_EQ(angles[91], 359);
    } else {
      EXPECT_EQ(angles[269], 359);
      EXPECT_EQ(angles[270], 0);
    }
  }
}

TEST(Rotozoom, ZoomBouncesBetween10And2500DrawingEachEndOnce) {
  TestMachine machine;
  ChooseFromCommandTail();
  std::vector<int> zooms;
  // Three passes down and up: 198 frames to 10, then 498 to 2500 and 498 back each time.
  for (int frame = 0; frame < 198 + 6 * 498 + 1; ++frame) {
    zooms.push_back(Zoom);
    StepAnimation();
  }
  EXPECT_EQ(zooms[0], 1000);
  EXPECT_EQ(zooms[198], 10);  // the 199th frame
  int least = 0, most = 0;
  for (size_t i = 0; i < zooms.size(); ++i) {
    ASSERT_GE(zooms[i], 10);
    ASSERT_LE(zooms[i], 2500);
    if (i > 0) {
      ASSERT_EQ(std::abs(zooms[i] - zooms[i - 1]), 5);
    }
    least += zooms[i] == 10;
    most += zooms[i] == 2500;
  }
  EXPECT_EQ(least, 4);  // frames 198, 1194, 2190, 3186
  EXPECT_EQ(most, 3);
  EXPECT_EQ(zooms[198 + 498], 2500);
  EXPECT_EQ(zooms[197], 15);
  EXPECT_EQ(zooms[199], 15);
}

TEST(Rotozoom, SineAndCosineRoundHalvesAwayFromZero) {
  const struct {
    double v;
    int16_t rounded;
  } kCases[] = {{2.5, 3},      {-2.5, -3},    {0.5, 1},         {-0.5, -1},      {1.4999999, 1},
                {-1.4999, -1}, {999.5, 1000}, {-2499.5, -2500}, {0.49999999, 0}, {3.0, 3}};
  for (const auto& k : kCases) EXPECT_EQ(RoundToInteger(k.v), k.rounded) << k.v;
  int16_t s, c;
  // 57.29578 degrees a radian, not the exact 180/pi: at 30 degrees and Zoom 995 the sine is
  // 497.4999996..., below the half.
  FrameSineCosine(30, 995, &s, &c);
  EXPECT_EQ(s, 497);
  FrameSineCosine(0, 2500, &s, &c);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(c, 2500);
  FrameSineCosine(270, 1000, &s, &c);
  EXPECT_EQ(s, -1000);
  EXPECT_EQ(c, 0);
}

std::string PictureBytes(size_t length) {
  std::string b(length, 0);
  for (size_t i = 0; i < length; ++i) {
    b[i] = static_cast<char>(i < kPaletteBytes ? (i * 7) % 64 : (i * 31) % 251);
  }
  return b;
}

TEST(Rotozoom, LoadingThePictureFile) {
  const struct {
    const char* what;
    int length;  // -1: no file
    int exitCode;
  } kCases[] = {{"missing", -1, 2},
                {"shorter than the palette", 500, 100},
                {"no texture at all", 768, 100},
                {"one byte short", 66303, 100},
                {"exact", 66304, -1},
                {"longer", 70000, -1}};
  for (const auto& k : kCases) {
    TestMachine machine;
    if (k.length >= 0) machine.WriteFile("Dryp256.pic", PictureBytes(k.length));
    ChooseFromCommandTail();
    SetMode13h();
    std::memset(Dac, 0x2A, sizeof Dac);
    EXPECT_EQ(ExitCodeOf(LoadPicFile), k.exitCode) << k.what;
    // A failure leaves the display in mode 13h.
    EXPECT_EQ(Display.mode, 0x13) << k.what;
    std::string bytes = PictureBytes(k.length < 0 ? 0 : k.length);
    for (uint32_t i = 0; i < kPaletteBytes; ++i) {
      // The palette goes to the DAC as far as the file holds it, zero beyond.
      uint8_t want = k.length < 0 ? 0x2A : i < bytes.size() ? bytes[i] : 0;
      ASSERT_EQ(Dac[i], want) << k.what << " at " << i;
    }
    if (k.exitCode < 0) {
      ASSERT_NE(Texture, nullptr);
      EXPECT_EQ(std::memcmp(Texture, bytes.data() + kPaletteBytes, kTextureBytes), 0) << k.what;
    }
  }
}

TEST(Rotozoom, NoRoomForTheTextureEndsWith203) {
  TestMachine machine;
  machine.WriteFile("Dryp256.pic", PictureBytes(kPicFileBytes));
  while (AllocateFar(32768).bytes) {
  }
  ChooseFromCommandTail();
  SetMode13h();
  EXPECT_EQ(ExitCodeOf(LoadPicFile), 203);
  EXPECT_EQ(Display.mode, 0x13);
}

// The trace's events without their time stamps.
std::string Events(const std::string& path) {
  std::ifstream in(path);
  std::string events;
  for (std::string line; std::getline(in, line);) events += line.substr(line.find(' ') + 1) + "\n";
  return events;
}

TEST(Rotozoom, StartsFromTextModeAndSwitchesAGraphicsModeToTextFirst) {
  const struct {
    uint8_t startMode;
    const char* trace;
  } kCases[] = {
      {0x03, "mode 13\nopen Dryp256.pic ok\ndac\nkey 1e61\nkey 1e61\nmode 3\nexit 0\n"},
      {0x13,
       "mode 13\nmode 3\nmode 13\nopen Dryp256.pic ok\ndac\nkey 1e61\nkey 1e61\nmode 3\nexit 0\n"}};
  for (const auto& k : kCases) {
    TestMachineOptions options;
    options.script = "wait 100\nkey a\nkey a\n";
    options.settings.tracePath = testing::TempDir() + "rotozoom-start.txt";
    {
      TestMachine machine(options);
      machine.WriteFile("Dryp256.pic", PictureBytes(kPicFileBytes));
      if (k.startMode != 0x03) Int10h_SetMode(k.startMode);  // left by an earlier program
      EXPECT_EQ(ExitCodeOf(Durudare), 0);
      EXPECT_EQ(Display.mode, 0x03);
      EXPECT_FALSE(KeyPressed());
    }
    EXPECT_EQ(Events(options.settings.tracePath), k.trace);
  }
}

}  // namespace
