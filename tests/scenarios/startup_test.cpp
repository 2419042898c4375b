// The shell's start-up, intro and failures, run as a user would start it.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/scenarios/run.h"

namespace {

TEST(StartUp, WithoutWordsTheIntroLoadsTheLogoPaletteAndFourPieces) {
  Scenario s;
  s.script = std::string("wait 17000\n") + kQuit;
  RunResult run = RunScenario(s);
  EXPECT_EQ(run.exitCode, 0);
  int logo = run.Find("open kmlogo.mek ok");
  ASSERT_GE(logo, 0);
  EXPECT_EQ(run.Find("seek kmlogo.mek 307200", logo), logo + 1);
  int dac = run.Find("dac", logo);
  ASSERT_GT(dac, logo);
  int at = dac;
  for (const char* piece : {"seek tudhat.tad 19926", "seek tudhat.tad 49918",
                            "seek tudhat.tad 109138", "seek tudhat.tad 164363"}) {
    int next = run.Find(piece, at);
    ASSERT_GT(next, at) << piece;
    at = next;
  }
  EXPECT_GT(run.Find("open napos.mek ok", at), at);
}

TEST(StartUp, ASettingThatMakesNoSenseEndsTheProgramBeforeItStarts) {
  const struct {
    const char *setting, *value, *takes;
  } kCases[] = {
      {"KOLIBRI_CLOCK", "T-1:00:00", "a date and time"},
      {"KOLIBRI_CLOCK", "1997-02-31T10:00:00", "a date and time"},
      {"KOLIBRI_CLOCK", "1997-03-05T-1:00:00", "a date and time"},
      {"KOLIBRI_CLOCK", "1997-03-05T09:05:07 ", "a date and time"},
      {"KOLIBRI_SVGA", "27", "a chipset number 1-26"},
      {"KOLIBRI_SCALE", "huge", "sharp, integer or fill"},
      {"KOLIBRI_VESA", "yes", "0 or 1"},
      {"KOLIBRI_TIME_LIMIT", "inf", "seconds"},
      {"KOLIBRI_HOST", "tty", "sdl or headless"},
      {"KOLIBRI_CD_LOCAL", "yes", "0 or 1"},
      {"KOLIBRI_CD_IDLE", "-5", "seconds"},
      {"KOLIBRI_RENDERER", "fast", "surface or gpu"},
      {"KOLIBRI_DISPLAY_FD", "three", "the number of a descriptor"},
  };
  for (const auto& c : kCases) {
    Scenario s;
    s.script = std::string("wait 17000\n") + kQuit;
    s.env = {{c.setting, c.value}};
    RunResult run = RunScenario(s);
    EXPECT_EQ(run.exitCode, 125) << c.setting << "=" << c.value;
    EXPECT_EQ(run.errors.rfind("kolibrimag: " + std::string(c.setting) + " must be ", 0), 0u)
        << run.errors;
    EXPECT_NE(run.errors.find(c.takes), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(std::string("(not '") + c.value + "')\n"), std::string::npos)
        << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_TRUE(run.trace.empty()) << c.setting;
  }
  // A leap day is a day.
  Scenario leap;
  leap.args = {"x"};
  leap.script = std::string(kMenuUp) + kQuit;
  leap.env = {{"KOLIBRI_CLOCK", "1996-02-29T23:59:59"}};
  EXPECT_EQ(RunScenario(leap).exitCode, 0);
}

TEST(StartUp, IntroPlaysUnlessThereIsExactlyOneWord) {
  const struct {
    std::vector<std::string> args;
    bool intro;
  } kCases[] = {{{}, true}, {{"x"}, false}, {{"two", "words"}, true}, {{"  "}, true}};
  for (const auto& c : kCases) {
    Scenario s;
    s.args = c.args;
    s.script = std::string("wait 17000\n") + kQuit;
    RunResult run = RunScenario(s);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Find("open kmlogo.mek") >= 0, c.intro) << c.args.size();
  }
}

TEST(StartUp, MenuScreenAfterStartUp) {
  Scenario s;
  s.name = "startup";
  s.args = {"x"};
  s.script = std::string("wait 7000\nshot menu.png\n") + kQuit;
  RunResult run = RunScenario(s);
  ASSERT_EQ(run.exitCode, 0);
  Dump dump = LoadDump(run.directory + "/menu.png");
  ASSERT_TRUE(dump.ok);
  std::string alap2 = IssueFile("alap2.mek");
  // The previous arrow is blacked out; the next arrow and the bar are the picture's.
  EXPECT_NE(MekColour(alap2, 250, 440), 0u);
  for (int y = 400; y < 480; y += 7) {
    for (int x = 198; x <= 320; x += 5) ASSERT_EQ(dump.At(x, y), 0u) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{380, 440}, {30, 420}, {600, 450}, {100, 50}}) {
    EXPECT_EQ(dump.At(x, y), MekColour(alap2, x, y)) << x << "," << y;
  }
  // The pointer's arrow sits one pixel below right of (310, 240).
  EXPECT_EQ(dump.At(312, 242), 0xFFFFFFu);
  EXPECT_EQ(dump.At(313, 243), 0xFFFFFFu);
  EXPECT_EQ(dump.At(311, 241), 0u);
  // The first column's title in the title colour.
  uint32_t title = MekPaletteColour(alap2, 218);
  int titlePixels = 0;
  for (int y = 120; y < 136; ++y) {
    for (int x = 128; x < 184; ++x) titlePixels += dump.At(x, y) == title;
  }
  EXPECT_GT(titlePixels, 40);
}

TEST(StartUp, MissingOrShortPicturesEndWithTheirError) {
  Scenario missing;
  missing.args = {"x"};
  missing.remove = {"napos.mek"};
  EXPECT_EQ(RunScenario(missing).exitCode, 2);

  Scenario truncated;
  truncated.args = {"x"};
  truncated.files = {{"alap2.mek", ReadText(IssueFile("alap2.mek")).substr(0, 307967)}};
  truncated.script = "wait 7000\n";
  EXPECT_EQ(RunScenario(truncated).exitCode, 100);
}

TEST(StartUp, NoMouseDriverEndsInTextModeWithTheMessage) {
  Scenario s;
  s.name = "no-mouse";
  s.env = {{"KOLIBRI_MOUSE", "0"}};
  RunResult run = RunScenario(s);
  EXPECT_EQ(run.exitCode, 2);
  std::string text = ReadText(run.directory + "/end.txt");
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "\nAz egérmeghajtó nincs installálva !\n");
  EXPECT_GE(run.Find("mode 101"), 0);
  EXPECT_GT(run.Find("mode 3"), run.Find("mode 101"));
  EXPECT_EQ(run.Find("open"), -1);  // before any picture
}

TEST(StartUp, FilesAreFoundWhateverTheirCase) {
  Scenario s;
  s.args = {"x"};
  s.remove = {"napos.mek"};
  s.files = {{"NAPOS.MEK", ReadText(IssueFile("napos.mek"))}};
  s.script = std::string("wait 7000\n") + kQuit;
  EXPECT_EQ(RunScenario(s).exitCode, 0);
}

}  // namespace
