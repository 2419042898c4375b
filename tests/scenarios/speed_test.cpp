// The machine-speed setting: at 1997 speed a fractal view grows row by row for seconds.
#include <gtest/gtest.h>

#include "tests/scenarios/run.h"

namespace {

// Menu page 4, then the Mandelbrot view's row; a shot two seconds into the drawing.
constexpr char kDrawView2[] =
    "wait 6000\nclick 380 440\nwait 300\nclick 380 440\nwait 300\nclick 380 440\nwait 300\n"
    "click 100 208\nwait 2000\nshot growing.png\n";

// Reads the trace file itself, since RunResult drops the stamps. In "T=7350 open fractal.pal ok"
// the blank is at 6 and the number is the 4 characters from 2. An event that is not there gives
// -1.
long StampOf(const std::string& traceFile, const std::string& event) {
  std::string text = ReadText(traceFile);
  size_t at = text.find(" " + event);
  if (at == std::string::npos) return -1;
  size_t line = text.rfind("T=", at);
  return std::stol(text.substr(line + 2, at - line - 2));
}

TEST(MachineSpeed, At1997SpeedAViewTakesSecondsAndShowsItsRowsAsTheyGrow) {
  long drawing[2] = {0, 0};
  for (int slow = 0; slow < 2; ++slow) {
    Scenario s;
    s.name = slow ? "speed-1997" : "speed-today";
    s.args = {"x"};
    if (slow) s.env["KOLIBRI_SPEED"] = "1997";
    // The 30 s let the slow view finish and sound its tone before q is pressed.
    s.script = std::string(kDrawView2) + "wait 30000\nkey q\nwait 500\n" + kQuit;
    RunResult run = RunScenario(s);
    ASSERT_EQ(run.exitCode, 0);
    std::string trace = run.directory + "/trace.txt";
    long start = StampOf(trace, "open fractal.pal");
    long beep = StampOf(trace, "tone 3000");
    ASSERT_GE(start, 0);
    ASSERT_GT(beep, start);
    drawing[slow] = beep - start;
    Dump d = LoadDump(run.directory + "/growing.png");
    ASSERT_TRUE(d.ok);
    EXPECT_NE(d.At(0, 0), 0u);
    if (slow) {
      EXPECT_EQ(d.At(0, 479), 0u) << "two seconds in, the last row is not drawn yet";
    } else {
      EXPECT_NE(d.At(0, 479), 0u);
    }
  }
  EXPECT_GT(drawing[1], 4000) << "ms for the view at 1997 speed";
  // Compared with the other run as well, so that a slow test machine can't pass for the setting:
  // if the fast view takes 300 ms, the slow one has to take over 6000.
  EXPECT_GT(drawing[1], 20 * drawing[0]);
}

}  // namespace
