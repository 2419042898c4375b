// The menu screen, the clock screen and the companion programs, run as a user would.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/scenarios/run.h"

namespace {

// The two click points are also the pixels that NextArrowShown and PreviousArrowShown read, so a
// button that moves has to be changed in both places.
constexpr char kNext[] = "click 380 440\nwait 300\n";
constexpr char kPrevious[] = "click 250 440\nwait 300\n";

// The single word "x" keeps the intro from playing, so the menu is up within the wait of kMenuUp.
// The name has to differ from run to run, because RunScenario empties the directory of that name
// first.
Scenario Menu(const std::string& name, const std::string& script) {
  Scenario s;
  s.name = name;
  s.args = {"x"};
  s.script = std::string(kMenuUp) + script;
  return s;
}

// One pixel decides. A missing arrow leaves black there, while the picture's own colour at this
// point is not black, as MenuScreenAfterStartUp checks.
bool PreviousArrowShown(const Dump& d) {
  return d.At(250, 440) == MekColour(IssueFile("alap2.mek"), 250, 440);
}
bool NextArrowShown(const Dump& d) {
  return d.At(380, 440) == MekColour(IssueFile("alap2.mek"), 380, 440);
}

TEST(MenuScreen, PagingShowsTheArrowsOfEachPage) {
  RunResult run = RunScenario(
      Menu("menu-pages", std::string("shot p1.png\n") + kNext + "shot p2.png\n" + kNext +
                             "shot p3.png\n" + kNext + "shot p4.png\n" + kPrevious + kPrevious +
                             kPrevious + "shot p1-again.png\n" + kQuit));
  ASSERT_EQ(run.exitCode, 0);
  // The leading blanks count: TextDiffers wants them black, and they set the column. On page 1, 13
  // blanks from x = 24 put the A at 24 + 13 * 8 = 128. A hex escape takes in every hex digit after
  // it, so a letter a to f straight after an accented one needs the literal split in two.
  const struct {
    const char* shot;
    bool previous, next;
    const char* leftTitle;  // code page 852 text of the left column's title row
  } kPages[] = {{"p1.png", false, true, "             AlaCOOL"},
                {"p2.png", true, true, "            Po\x82nz\xa2na"},
                {"p3.png", true, true, "            K\x81lvil\xa0g"},
                {"p4.png", true, false, "        Frakt\xa0lok vil\xa0ga"},
                {"p1-again.png", false, true, "             AlaCOOL"}};
  uint32_t title = MekPaletteColour(IssueFile("alap2.mek"), 218);
  for (const auto& p : kPages) {
    Dump d = LoadDump(run.directory + "/" + p.shot);
    ASSERT_TRUE(d.ok) << p.shot;
    EXPECT_EQ(PreviousArrowShown(d), p.previous) << p.shot;
    EXPECT_EQ(NextArrowShown(d), p.next) << p.shot;
    EXPECT_EQ(TextDiffers(d, 24, 120, p.leftTitle, title), "") << p.shot;
  }
}

// Starts from page 2, because page 1 is what the shell opens with and would look right even if the
// page had been forgotten.
TEST(MenuScreen, ClockScreenComesBackToTheSamePage) {
  RunResult run = RunScenario(Menu("menu-clock", std::string(kNext) + "click 600 440\nwait 2000\n" +
                                                     "shot clock.png\nclick 300 300\nwait 500\n" +
                                                     "shot back.png\n" + kQuit));
  ASSERT_EQ(run.exitCode, 0);
  Dump back = LoadDump(run.directory + "/back.png");
  EXPECT_TRUE(PreviousArrowShown(back));
  EXPECT_TRUE(NextArrowShown(back));
  uint32_t title = MekPaletteColour(IssueFile("alap2.mek"), 218);
  EXPECT_EQ(TextDiffers(back, 24, 120, "            Po\x82nz\xa2na", title), "");
  EXPECT_GE(run.Find("tone 1700"), 0);
}

// The program's clock starts at the given time, and the shot comes the 6000 ms of kMenuUp plus
// readAfterMs later. From 23:59:50 with 9300 ms that is 15.3 s, so 00:00:05 is on the screen; the
// odd 300 ms keep the shot away from the change of a second.
Dump ClockAt(const std::string& name, const std::string& clock, int readAfterMs) {
  Scenario s =
      Menu(name, "click 600 440\nwait " + std::to_string(readAfterMs) + "\nshot clock.png\n");
  s.env = {{"KOLIBRI_CLOCK", clock}};
  s.timeLimit = 30;
  RunResult run = RunScenario(s);
  return LoadDump(run.directory + "/clock.png");
}

TEST(ClockScreen, TimeDateAndElapsedTime) {
  struct Text {
    int x, y;
    const char* text;  // code page 852
    int colour;        // palette entry of alap2.mek
  };
  // The text at x = 518 counts from the program's start, not from the click: 6 s + 3.3 s reads
  // 00:00:09 in the second case.
  const struct {
    const char* name;
    const char* clock;  // the time of day at start
    int readAfterMs;    // after the clock button is clicked
    const char* what;
    std::vector<Text> texts;
  } kCases[] = {
      {"clock-midnight",
       "1997-03-05T23:59:50",
       9300,
       "opened at 23:59:56, read at 00:00:05; the weekday changed at midnight, so the date block "
       "is drawn again in the text colour",
       {{518, 180, "00:00:15", 213},
        {40, 220, "0:00:05", 213},
        {40, 140, "1997.", 245},
        {40, 160, "M\xa0rcius 6.", 245},
        {40, 180, "Cs\x81t\x94rt\x94k", 245}}},
      {"clock-morning",
       "1997-03-05T09:04:58",
       3300,
       "no leading zero on the hour",
       {{40, 220, "9:05:07", 213},
        {518, 180, "00:00:09", 213},
        {40, 180, "Szerda", 245},
        {40, 160, "M\xa0rcius 5.", 245}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Dump d = ClockAt(c.name, c.clock, c.readAfterMs);
    ASSERT_TRUE(d.ok);
    for (const Text& t : c.texts) {
      uint32_t colour = MekPaletteColour(IssueFile("alap2.mek"), t.colour);
      EXPECT_EQ(TextDiffers(d, t.x, t.y, t.text, colour), "") << t.text;
    }
  }
}

// The typed letters are still unread when the exit button is clicked, and the shell has to take
// them out before it ends.
TEST(Shutdown, ExitButtonEndsAfterTheClosingPictureAndEmptiesTheKeyboard) {
  RunResult run = RunScenario(Menu("shutdown",
                                   "type abc\nwait 100\nclick 495 440\nwait 1000\n"
                                   "shot closing.png\npress left\nwait 120\nrelease left\n"
                                   "wait 130\nshot wipe.png\n"));
  EXPECT_EQ(run.exitCode, 0);
  int closing = run.Find("open ejjel.mek ok");
  int text = run.Find("mode 3", closing);
  ASSERT_GT(text, closing);
  // Find gives the first match at or after text, so these equalities mean that nothing else stands
  // between the switch to text mode, the three keys and the exit. The low byte is the character:
  // 62 is b, 63 is c.
  EXPECT_EQ(run.Find("key", text), text + 1);
  EXPECT_EQ(run.Find("key 3062", text), text + 2);
  EXPECT_EQ(run.Find("key 2e63", text), text + 3);
  EXPECT_EQ(run.Find("exit 0", text), text + 4);
  Dump closingShot = LoadDump(run.directory + "/closing.png");
  EXPECT_EQ(closingShot.At(320, 240), MekColour(IssueFile("ejjel.mek"), 320, 240));
  // Mid-wipe: a black frame closes in from the edges around what is left of the picture.
  Dump wipe = LoadDump(run.directory + "/wipe.png");
  ASSERT_TRUE(wipe.ok);
  EXPECT_EQ(wipe.At(0, 0), 0u);
  EXPECT_EQ(wipe.At(639, 479), 0u);
  EXPECT_EQ(wipe.At(20, 240), 0u);
  int kept = 0;
  for (int x = 300; x < 340; ++x)
    kept += wipe.At(x, 240) == MekColour(IssueFile("ejjel.mek"), x, 240);
  EXPECT_EQ(kept, 40);
  // The end: text mode, a blank screen.
  std::string endText = ReadText(run.directory + "/end.txt");
  EXPECT_EQ(endText, std::string(25, '\n'));
}

// The count before the colon tells no argument from an empty one: a call without a tail logs "0:".
// The leading #! makes RunScenario mark the file as executable.
std::string Recorder(const std::string& log) {
  return "#!/bin/sh\necho \"$#:$1\" >> " + log + "\n";
}

TEST(Companions, RightTopStripStartsTheDemoWithTailAAfterTheRelease) {
  Scenario s = Menu("companion-demo",
                    "move 400 40\npress left\nwait 700\nrelease left\n"
                    "wait 500\nmove 100 40\npress left\nwait 300\nrelease left\n"
                    "wait 500\n" +
                        std::string(kQuit));
  s.files = {{"durudare.v6", Recorder("args.log")}};
  RunResult run = RunScenario(s);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadText(run.directory + "/args.log"), "1:a\n0:\n");
  int first = run.Find("exec durudare.v6 a");
  ASSERT_GE(first, 0);
  // The prefix without a tail also fits the first event, which ends in a, so the search has to
  // begin one past it.
  EXPECT_GE(run.Find("exec durudare.v6 ", first + 1), 0);
}

TEST(Companions, MissingPlayerBringsBackTheSamePageAndThePointerAt310x240) {
  Scenario s = Menu("companion-missing", std::string(kNext) +
                                             "move 100 300\nwait 200\nclick 50 440\nwait 800\n"
                                             "shot back.png\n" +
                                             kQuit);
  s.remove = {"krg.prg"};
  RunResult run = RunScenario(s);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_GE(run.Find("exec krg.prg"), 0);
  Dump d = LoadDump(run.directory + "/back.png");
  EXPECT_TRUE(PreviousArrowShown(d));
  EXPECT_TRUE(NextArrowShown(d));
  // The script left the pointer at (50, 440), so the arrow's pixels beside (310, 240) show that
  // the shell put it back there itself.
  EXPECT_EQ(d.At(312, 242), 0xFFFFFFu);
  EXPECT_EQ(d.At(311, 241), 0u);
  uint32_t title = MekPaletteColour(IssueFile("alap2.mek"), 218);
  EXPECT_EQ(TextDiffers(d, 24, 120, "            Po\x82nz\xa2na", title), "");
}

// The CD button of the article reader starts the player while the store is open.
constexpr char kPlayerFromArticle[] = "click 100 166\nwait 800\nclick 50 440\nwait 800\n";

TEST(Companions, ChildHoldsNoneOfTheShellsFilesAndItsOwn127IsNotAStartFailure) {
  Scenario s = Menu("companion-files",
                    std::string(kPlayerFromArticle) + "click 150 440\nwait 500\n" + kQuit);
  s.files = {{"krg.prg", "#!/bin/sh\nls -l /proc/$$/fd > fds.log\nexit 127\n"}};
  RunResult run = RunScenario(s);
  ASSERT_EQ(run.exitCode, 0);
  std::string fds = ReadText(run.directory + "/fds.log");
  // Shows that the listing was made at all; with an empty or missing log the two checks below
  // would pass on nothing.
  EXPECT_NE(fds.find("fds.log"), std::string::npos) << fds;
  EXPECT_EQ(fds.find("km06.tad"), std::string::npos) << fds;
  EXPECT_EQ(fds.find("trace.txt"), std::string::npos) << fds;
  EXPECT_GE(run.Find("exec krg.prg"), 0);
  // The search above fits a start that worked and one that failed; only this one tells them apart.
  EXPECT_LT(run.Find("exec krg.prg error"), 0);
}

TEST(Companions, SignalsThatEndTheShellReachTheRunningChildAndTheShellWaitsForIt) {
  const struct {
    const char* name;
    int number;
  } kSignals[] = {{"TERM", 15}, {"INT", 2}, {"HUP", 1}};
  for (const auto& sig : kSignals) {
    SCOPED_TRACE(sig.name);
    Scenario s =
        Menu(std::string("companion-signal-") + sig.name, std::string(kPlayerFromArticle) + kQuit);
    // The child signals the shell that started it and then waits to get the signal itself. The nap
    // runs in the background because a trap runs only after a foreground command has ended, while
    // wait is broken off at once. With the 0.3 s before the log line, the line is there only if
    // the shell waited for the child.
    s.files = {{"krg.prg", std::string("#!/bin/sh\n") + "trap 'kill $nap; sleep 0.3; echo " +
                               sig.name + " >> sig.log; exit 0' " + sig.name + "\n" +
                               "sleep 5 </dev/null >/dev/null 2>&1 &\nnap=$!\n" + "kill -" +
                               sig.name + " $PPID\nwait\n"}};
    RunResult run = RunScenario(s);
    // 143 for TERM, 130 for INT and 129 for HUP, whether the shell returned the number or was
    // killed by the signal.
    EXPECT_EQ(run.exitCode, 128 + sig.number);
    EXPECT_EQ(ReadText(run.directory + "/sig.log"), std::string(sig.name) + "\n");
  }
}

}  // namespace
