// The Scene column's pictures, each shown at its place and faded back to the menu page.
#include <gtest/gtest.h>

#include "tests/scenarios/run.h"

namespace {

TEST(SceneColumn, EveryPictureShowsAtItsPlaceAndTheMenuComesBack) {
  const struct {
    const char* file;
    int x, y, width, height;
  } kPictures[] = {{"totalagr", 160, 112, 320, 256}, {"eyeunivr", 0, 0, 640, 480},
                   {"metal", 160, 140, 320, 200},    {"evildick", 0, 112, 640, 256},
                   {"naga", 0, 0, 640, 480},         {"painupgr", 0, 0, 640, 480},
                   {"smok", 0, 0, 640, 480},         {"riptide", 0, 0, 640, 480}};
  std::string script = std::string(kMenuUp) + "click 380 440\nwait 300\nclick 380 440\nwait 600\n";
  for (int row = 6; row <= 13; ++row) {
    const auto& p = kPictures[row - 6];
    // Rows are 20 pixels apart, and the + 8 aims at the middle of a row's 16-pixel text: row 6,
    // the first picture, is clicked at y = 208 and row 13 at 348. The order of kPictures must
    // therefore match the menu's rows.
    script += "click 400 " + std::to_string(100 + 20 * (row - 1) + 8) + "\nwait 1500\nshot " +
              p.file + ".png\nclick 300 300\nwait 1500\nshot " + p.file + "-after.png\n";
  }
  Scenario s;
  s.name = "scene";
  s.args = {"x"};
  s.script = script + kQuit;
  RunResult run = RunScenario(s);
  ASSERT_EQ(run.exitCode, 0);
  std::string alap2 = IssueFile("alap2.mek");
  for (const auto& p : kPictures) {
    Dump d = LoadDump(run.directory + "/" + p.file + ".png");
    ASSERT_TRUE(d.ok) << p.file;
    // Inside the picture something is drawn; outside, the cleared screen shows colour 0.
    int lit = 0;
    for (int y = p.y; y < p.y + p.height; y += 16) {
      for (int x = p.x; x < p.x + p.width; x += 16) lit += d.At(x, y) != 0;
    }
    // One sample every 16 pixels, of which more than a quarter must be lit: for 320 by 256 that is
    // over 80 of 320.
    EXPECT_GT(lit, (p.width / 16) * (p.height / 16) / 4) << p.file;
    // Pictures that start at y = 0 have no row above them to look at.
    if (p.y > 0) {
      EXPECT_EQ(d.At(p.x + 5, p.y - 1), d.At(0, 0)) << p.file;
    }
    Dump after = LoadDump(run.directory + "/" + std::string(p.file) + "-after.png");
    // The menu was left on page 3, where both arrows show; a return to page 1 or 4 would lack one.
    EXPECT_EQ(after.At(380, 440), MekColour(alap2, 380, 440)) << p.file;
    EXPECT_EQ(after.At(250, 440), MekColour(alap2, 250, 440)) << p.file;
  }
  EXPECT_EQ(run.Find("open totalagr.pcx ok") >= 0, true);
}

}  // namespace
