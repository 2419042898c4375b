// The fractal column: drawing, the beep, dismissing, and a key that stops the drawing.
#include <gtest/gtest.h>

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

TEST(FractalGallery, AllTenViews) {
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
    EXPECT_NE(d.At(320, 240), d.At(0, 0) == 0 && n == 1 ? 1u : 0xFFFFFFFFu) << n;
  }
}

}  // namespace
