// The rotozoom demo run on its own, as the shell starts it, and from the magazine.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/dac.h"
#include "tests/scenarios/run.h"

namespace {

// 768 palette bytes, then 256 rows of 256 texels: 768 + 65536.
constexpr int kPicBytes = 66304;

// A picture file whose palette and texture differ from picture to picture (`seed`).
std::string Picture(int seed, int length = kPicBytes) {
  std::string b(static_cast<size_t>(length), 0);
  for (int i = 0; i < length; ++i) {
    int t = i - 768;
    // Palette bytes stay below 64, as the DAC takes six bits. The texel at (128, 128) is (384 +
    // 640 + 40) & 255 = 40 for seed 1 and 80 for seed 2, with palette bytes 33, 37, 41 and 50, 55,
    // 60, so the centre pixel tells the two pictures apart.
    b[i] = static_cast<char>(i < 768 ? (i * (seed + 3) + seed) % 64
                                     : ((t >> 8) * 3 + (t & 255) * 5 + seed * 40) & 255);
  }
  return b;
}

// The colour that texel (row, column) of a picture file shows.
uint32_t TexelColour(const std::string& pic, int row, int column) {
  // Without the unsigned cast an index above 127 would turn negative where char is signed, and the
  // palette read would start before the string.
  uint8_t index = static_cast<uint8_t>(pic[768 + row * 256 + column]);
  uint32_t c = 0;
  for (int k = 0; k < 3; ++k) {
    uint8_t v = static_cast<uint8_t>(pic[index * 3 + k]) & 63;
    c = (c << 8) | DacLevel(v);
  }
  return c;
}

// Runs the demo itself, not the shell, with both pictures replaced by made ones whose colours
// TexelColour can work out. The names have to differ, since each run empties its directory first.
Scenario Demo(const std::string& name, const std::string& script,
              const std::vector<std::string>& args = {}) {
  Scenario s;
  s.name = "rotozoom/" + name;
  s.program = "durudare.v6";
  s.args = args;
  s.script = script;
  s.files = {{"Dryp256.pic", Picture(1)}, {"Cicl256.pic", Picture(2)}};
  s.timeLimit = 30;
  return s;
}

// The events from `from` on, one a line.
std::string EventsFrom(const RunResult& run, int from) {
  std::string events;
  // Find's -1 ends the loop at once and gives an empty string, so a missing event fails the
  // comparison.
  for (int i = from; i >= 0 && i < static_cast<int>(run.trace.size()); ++i) {
    events += run.trace[i] + "\n";
  }
  return events;
}

TEST(Durudare, AKeyEndsItInTextModeWithTheKeyboardEmpty) {
  RunResult run = RunScenario(Demo("key", "wait 300\nshot frame.png\ntype abc\n"));
  EXPECT_EQ(run.exitCode, 0);
  // The whole trace is compared: after the first key the other two are still read before the
  // switch to text mode.
  EXPECT_EQ(EventsFrom(run, 0),
            "mode 13\nopen Dryp256.pic ok\ndac\nkey 1e61\nkey 3062\nkey 2e63\nmode 3\nexit 0\n");
  EXPECT_EQ(ReadText(run.directory + "/end.txt"), std::string(25, '\n'));
  Dump frame = LoadDump(run.directory + "/frame.png");
  ASSERT_TRUE(frame.ok);
  EXPECT_EQ(frame.image.width, 320u);
  EXPECT_EQ(frame.image.height, 200u);
  // The picture turns about texel (128, 128), which therefore stays at (159, 99) in whatever frame
  // the shot falls.
  EXPECT_EQ(frame.At(159, 99), TexelColour(Picture(1), 128, 128));
}

// In the third case a button and a key are down together; the key's line in the trace shows that
// it was read although the button alone would have ended the demo.
TEST(Durudare, EitherButtonEndsItAndAKeyIsTakenFirst) {
  const struct {
    const char* name;
    const char* script;
    const char* end;
  } kCases[] = {
      {"left", "wait 300\npress left\n", "dac\nmode 3\nexit 0\n"},
      {"right", "wait 300\npress right\n", "dac\nmode 3\nexit 0\n"},
      {"key-and-button", "wait 300\npress left\nkey a\n", "dac\nkey 1e61\nmode 3\nexit 0\n"}};
  for (const auto& k : kCases) {
    RunResult run = RunScenario(Demo(k.name, k.script));
    EXPECT_EQ(run.exitCode, 0) << k.name;
    EXPECT_EQ(EventsFrom(run, run.Find("dac")), k.end) << k.name;
    EXPECT_EQ(ReadText(run.directory + "/end.txt"), std::string(25, '\n')) << k.name;
  }
}

TEST(Durudare, WithoutAMouseDriverTheButtonsReadAsUp) {
  Scenario s =
      Demo("no-mouse", "wait 300\npress left\npress right\nwait 500\nshot held.png\nkey a\n");
  s.env = {{"KOLIBRI_MOUSE", "0"}};
  RunResult run = RunScenario(s);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(EventsFrom(run, run.Find("dac")), "dac\nkey 1e61\nmode 3\nexit 0\n");
  // Still 320 wide after both buttons were held for half a second: the demo is running, and it is
  // the key that ends it.
  Dump held = LoadDump(run.directory + "/held.png");
  ASSERT_TRUE(held.ok);
  EXPECT_EQ(held.image.width, 320u);
}

TEST(Durudare, TheTailAChoosesTheSecondPicture) {
  RunResult run = RunScenario(Demo("tail-a", "wait 300\nshot frame.png\nkey a\n", {"a"}));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_GE(run.Find("open Cicl256.pic ok"), 0);
  EXPECT_EQ(LoadDump(run.directory + "/frame.png").At(159, 99), TexelColour(Picture(2), 128, 128));
}

TEST(Durudare, FailuresAndCtrlBreakLeaveTheDisplayIn320x200) {
  const struct {
    const char* name;
    int length;  // of Dryp256.pic; -1 none
    const char* script;
    int exitCode;
  } kCases[] = {{"missing", -1, "", 2},
                {"short", kPicBytes - 1, "", 100},
                {"break", kPicBytes, "wait 300\nkey Ctrl-Break\n", 255}};
  for (const auto& k : kCases) {
    Scenario s = Demo(std::string("fail-") + k.name, k.script);
    if (k.length < 0) {
      // RunScenario writes files after it has carried out remove, so the picture set by Demo would
      // come back if it were only listed in remove.
      s.files.erase("Dryp256.pic");
      s.remove = {"Dryp256.pic"};
    } else {
      s.files["Dryp256.pic"] = Picture(1, k.length);
    }
    RunResult run = RunScenario(s);
    EXPECT_EQ(run.exitCode, k.exitCode) << k.name;
    // No switch back to text mode, so the dump at the end is still a picture 320 pixels wide.
    EXPECT_LT(run.Find("mode 3"), 0) << k.name;
    Dump end = LoadDump(run.dumpPath);
    ASSERT_TRUE(end.ok) << k.name;
    EXPECT_EQ(end.image.width, 320u) << k.name;
  }
}

TEST(Durudare, TheIssuesTexturesTurnAboutTheirCentre) {
  // Frames 1, 71, 199 (Zoom 10), 420 and 1400 (Zoom 2500 at frame 697) of each picture, in the
  // shots folder for anyone to look at.
  const std::pair<const char*, std::vector<std::string>> kPictures[] = {{"Dryp256.pic", {}},
                                                                        {"Cicl256.pic", {"a"}}};
  for (const auto& [picture, args] : kPictures) {
    Scenario s;
    s.name = std::string("rotozoom/issue-") + picture;
    s.program = "durudare.v6";
    s.args = args;
    // Frame n is on the screen from (n - 1) / 70 s to n / 70 s.
    s.script =
        "wait 7\nshot f0001.png\nwait 1000\nshot f0071.png\nwait 1829\nshot f0199.png\n"
        "wait 3157\nshot f0420.png\nwait 3957\nshot f0697.png\nkey Esc\n";
    RunResult run = RunScenario(s);
    EXPECT_EQ(run.exitCode, 0) << picture;
    std::string pic = ReadText(IssueFile(picture));
    ASSERT_EQ(pic.size(), static_cast<size_t>(kPicBytes)) << picture;
    // The waits add up to 7, 1007, 2836, 5993 and 9950 ms, each near the middle of a frame of 14.3
    // ms. Frame 71, for one, is up from 1000 to 1014.3 ms. A change to one wait shifts the later
    // shots too.
    for (const char* shot : {"f0001.png", "f0071.png", "f0199.png", "f0420.png", "f0697.png"}) {
      Dump d = LoadDump(run.directory + "/" + shot);
      ASSERT_TRUE(d.ok) << picture << " " << shot;
      EXPECT_EQ(d.At(159, 99), TexelColour(pic, 128, 128)) << picture << " " << shot;
    }
  }
}

TEST(Durudare, FromTheMagazineEachHalfOfTheTopStripStartsItsPictureAndThePageComesBack) {
  const struct {
    int x;
    const char* open;
    int seed;
  } kHalves[] = {{100, "open Dryp256.pic ok", 1}, {400, "open Cicl256.pic ok", 2}};
  for (const auto& h : kHalves) {
    Scenario s;
    s.name = "rotozoom/magazine-" + std::to_string(h.x);
    s.args = {"x"};
    // Page 2, then a click on the strip; the demo runs half a second and ends on a key.
    s.script = std::string(kMenuUp) + "click 380 440\nwait 300\nmove " + std::to_string(h.x) +
               " 40\npress left\nwait 100\nrelease left\nwait 1000\nshot back.png\n" + kQuit;
    s.files = {{"Dryp256.pic", Picture(1)},
               {"Cicl256.pic", Picture(2)},
               {"child.txt", "wait 500\nshot child.png\nkey Space\n"}};
    // The demo gets a script and a trace of its own, so its shot and events don't mix with the
    // shell's. Its key comes after half a second, within the 1000 ms that the shell's script
    // waits.
    s.env = {{"KOLIBRI_CHILD_SCRIPT", "child.txt"}, {"KOLIBRI_CHILD_TRACE", "child-trace.txt"}};
    RunResult run = RunScenario(s);
    ASSERT_EQ(run.exitCode, 0) << h.x;
    // The child's trace is read raw and not through RunResult, so the events are searched for
    // inside the text and not as prefixes.
    std::string child = ReadText(run.directory + "/child-trace.txt");
    EXPECT_NE(child.find(h.open), std::string::npos) << h.x << "\n" << child;
    EXPECT_NE(child.find("exit 0"), std::string::npos) << h.x << "\n" << child;
    Dump frame = LoadDump(run.directory + "/child.png");
    ASSERT_TRUE(frame.ok) << h.x;
    EXPECT_EQ(frame.At(159, 99), TexelColour(Picture(h.seed), 128, 128)) << h.x;
    // Page 2 again: both arrows.
    Dump back = LoadDump(run.directory + "/back.png");
    ASSERT_TRUE(back.ok) << h.x;
    EXPECT_EQ(back.At(250, 440), MekColour(IssueFile("alap2.mek"), 250, 440)) << h.x;
    EXPECT_EQ(back.At(380, 440), MekColour(IssueFile("alap2.mek"), 380, 440)) << h.x;
  }
}

// The stamp of the first line of a trace file that holds `what` at or after line `from`, in
// virtual milliseconds; -1 for none.
long StampOf(const std::string& path, const std::string& what, int from = 0) {
  std::istringstream in(ReadText(path));
  int n = 0;
  for (std::string line; std::getline(in, line); ++n) {
    if (n >= from && line.find(what) != std::string::npos) return std::stol(line.substr(2));
  }
  return -1;
}

// On the headless host the magazine's clock goes on while the demo runs, by the demo's virtual
// time and the millisecond of its start, as a window's clock goes on by the wall's; the
// script's steps after the start wait for it.
TEST(Durudare, FromTheMagazineTheMagazinesClockGoesOnByTheTimeTheDemoRan) {
  Scenario s;
  s.name = "rotozoom/magazine-clock";
  s.args = {"x"};
  s.script = std::string(kMenuUp) + "move 100 40\npress left\nwait 100\nrelease left\n" +
             "wait 1000\nshot back.png\n" + kQuit;
  s.files = {{"child.txt", "wait 700\nkey Space\n"}};
  s.env = {{"KOLIBRI_CHILD_SCRIPT", "child.txt"}, {"KOLIBRI_CHILD_TRACE", "child-trace.txt"}};
  RunResult run = RunScenario(s);
  ASSERT_EQ(run.exitCode, 0);
  const std::string trace = run.directory + "/trace.txt";
  long exec = StampOf(trace, "exec durudare.v6");
  long ran = StampOf(run.directory + "/child-trace.txt", "exit 0");
  ASSERT_GE(exec, 0);
  ASSERT_GE(ran, 700);
  // The first thing the magazine does afterwards: its graphics mode again.
  long back = StampOf(trace, "mode 101", run.Find("exec durudare.v6"));
  EXPECT_GE(back, exec + ran);
  EXPECT_LE(back, exec + ran + 2);
  // The shot a second after the release, counted without the demo's time: page 1 is back,
  // its next arrow drawn.
  Dump d = LoadDump(run.directory + "/back.png");
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.At(380, 440), MekColour(IssueFile("alap2.mek"), 380, 440));
}

}  // namespace
