// The fractal column: drawing, the beep, dismissing, and a key that stops the drawing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/scenarios/run.h"

namespace {

constexpr char kToPage4[] =
    "wait 6000\nclick 380 440\nwait 300\nclick 380 440\nwait 300\n"
    "click 380 440\nwait 300\n";

// The fractal column's row for view n (1-10): rows 5-14 of the left column. The press is seen
// at the menu's next look, up to 17 ms later; a full view then draws in about 30 ms.
std::string ClickView(int n) {
  return "click 100 " + std::to_string(100 + 20 * (n + 3) + 8) + "\n";
}

uint32_t PaletteColour(int index) {
  return PaletteFileColour(IssueFile("fractal.pal"), index);
}

TEST(FractalGallery, KeyTypedBeforeTheClickDoesNotStopTheDrawing) {
  Scenario s;
  s.name = "fractal-key-before";
  s.args = {"x"};
  s.script = std::string(kToPage4) + "type q\nwait 100\n" + ClickView(2) +
             "wait 2000\nshot view2.png\npress right\nwait 100\nrelease right\nwait 500\n" +
             "shot menu.png\n" + kQuit;
  RunResult run = RunScenario(s);
  ASSERT_EQ(run.exitCode, 0);
  Dump d = LoadDump(run.directory + "/view2.png");
  ASSERT_TRUE(d.ok);
  // The whole picture: (0, 0) escapes at the second step, the point (427, 240) is in the set.
  EXPECT_EQ(d.At(0, 0), PaletteColour(2));
  EXPECT_EQ(d.At(427, 240), PaletteColour(254));
  EXPECT_NE(d.At(0, 479), 0u);
  int beep = run.Find("tone 3000");
  ASSERT_GE(beep, 0);
  EXPECT_EQ(run.Find("tone 2500", beep), beep + 1);
  EXPECT_EQ(run.Find("silence", beep), beep + 2);
  // The right button brought the menu back.
  Dump menu = LoadDump(run.directory + "/menu.png");
  EXPECT_EQ(menu.At(250, 440), MekColour(IssueFile("alap2.mek"), 250, 440));
}

TEST(FractalGallery, KeyDuringTheDrawingStopsItAndTheMenuReturnsAfterTheBeep) {
  Scenario s;
  s.name = "fractal-key-during";
  s.args = {"x"};
  s.script = std::string(kToPage4) +
             "move 100 248\npress left\nwait 25\nkey x\nwait 30\nrelease left\n" +
             "wait 10\nshot stopped.png\n" + "wait 1000\nshot menu.png\n" + kQuit;
  RunResult run = RunScenario(s);
  ASSERT_EQ(run.exitCode, 0);
  Dump d = LoadDump(run.directory + "/stopped.png");
  ASSERT_TRUE(d.ok);
  EXPECT_NE(d.At(0, 0), 0u);    // the first rows were drawn
  EXPECT_EQ(d.At(0, 479), 0u);  // the last ones were not
  EXPECT_EQ(d.At(639, 479), 0u);
  int beep = run.Find("tone 3000");
  ASSERT_GE(beep, 0);
  EXPECT_GT(run.Find("open alap2.mek ok", beep), beep);
  // The key was not seen by the menu: it is read by the gallery's emptying of the buffer.
  EXPECT_GT(run.Find("key 2d78", beep), beep);
  Dump menu = LoadDump(run.directory + "/menu.png");
  EXPECT_EQ(menu.At(250, 440), MekColour(IssueFile("alap2.mek"), 250, 440));
}

TEST(FractalGallery, ViewOneLeavesTheRestOfTheScreenAtColourZero) {
  Scenario s;
  s.name = "fractal-view1";
  s.args = {"x"};
  s.script = std::string(kToPage4) + ClickView(1) + "wait 1500\nshot view1.png\n" +
             "press left\nwait 100\nrelease left\nwait 500\n" + kQuit;
  RunResult run = RunScenario(s);
  ASSERT_EQ(run.exitCode, 0);
  Dump d = LoadDump(run.directory + "/view1.png");
  ASSERT_TRUE(d.ok);
  uint32_t field = PaletteColour(0);
  for (auto [x, y] :
       {std::pair{0, 0}, {159, 240}, {480, 240}, {320, 119}, {320, 360}, {639, 479}}) {
    EXPECT_EQ(d.At(x, y), field) << x << "," << y;
  }
  EXPECT_EQ(d.At(160, 120), PaletteColour(2));
  EXPECT_EQ(d.At(160 + 213, 240), PaletteColour(254));
}

// FNV-1a over the palette indices of a whole screen, each pixel's colour looked up in the
// gallery's palette (the first entry of that colour); 0 when a colour is not in the palette.
uint32_t ViewChecksum(const Dump& d) {
  std::map<uint32_t, uint8_t> index;
  for (int i = 255; i >= 0; --i) index[PaletteColour(i)] = static_cast<uint8_t>(i);
  uint32_t h = 2166136261u;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      auto it = index.find(d.At(x, y));
      if (it == index.end()) return 0;
      h = (h ^ it->second) * 16777619u;
    }
  }
  return h;
}

TEST(FractalGallery, AllTenViews) {
  // Taken from the known-good pictures: a changed view table, kernel or parameter changes them.
  constexpr uint32_t kChecksums[10] = {0x6cf23a91, 0x78e90ba3, 0x5af9df41, 0x849c9263, 0xd0549736,
                                       0x93083a99, 0xdc5e8300, 0x279e33ed, 0x07096722, 0xae9e4798};
  std::string script = kToPage4;
  for (int n = 1; n <= 10; ++n) {
    script += ClickView(n) + "wait 2500\nshot view" + std::to_string(n) + ".png\n" +
              "press left\nwait 100\nrelease left\nwait 500\n";
  }
  Scenario s;
  s.name = "fractals";
  s.args = {"x"};
  s.script = script + kQuit;
  RunResult run = RunScenario(s);
  ASSERT_EQ(run.exitCode, 0);
  for (int n = 1; n <= 10; ++n) {
    Dump d = LoadDump(run.directory + "/view" + std::to_string(n) + ".png");
    ASSERT_TRUE(d.ok) << n;
    EXPECT_EQ(ViewChecksum(d), kChecksums[n - 1])
        << "view " << n << std::hex << " 0x" << ViewChecksum(d);
  }
}

}  // namespace
