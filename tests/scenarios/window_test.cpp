// The window host shows what the headless host dumps: the menu after start-up, pixel for pixel
// at twice the size, in a real window on a virtual X display.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/scenarios/run.h"
#include "tests/scenarios/xdnd.h"
#include "tests/scenarios/xprocess.h"

namespace fs = std::filesystem;

namespace {

TEST(Window, ShowsTheSameMenuAsTheHeadlessDump) {
  if (!Have("Xvfb") || !Have("xwd") || !Have("xwdtopnm") || !Have("pnmtopng")) {
    GTEST_SKIP() << "Xvfb, xwd and netpbm are needed for the window test";
  }
  // The headless picture of the same moment.
  Scenario s;
  s.name = "window";
  s.args = {"x"};
  s.script = "wait 8000\nshot headless.png\n";
  s.timeLimit = 9;
  RunResult headless = RunScenario(s);
  Dump expected = LoadDump(headless.directory + "/headless.png");
  ASSERT_TRUE(expected.ok);

  std::string display;
  pid_t xvfb = StartXvfb(&display);
  ASSERT_GT(xvfb, 0);
  std::string previous = fs::current_path().string();
  fs::current_path(headless.directory);
  pid_t app = Start({"./kolibrimag", "x"}, {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"});
  // The opening picture waits 5.5 s before the menu comes; a busy machine may take longer, so
  // the screen is looked at until it shows the menu, for at most 90 s.
  std::string shot = headless.directory + "/window.png";
  std::string command =
      "DISPLAY=" + display + " xwd -root -silent | xwdtopnm 2>/dev/null | " + "pnmtopng > " + shot;
  // The 1280 x 960 picture stands in the middle of the 1400 x 1100 screen, whole-multiple sharp.
  const int left = (1400 - 1280) / 2, top = (1100 - 960) / 2;
  int differing = -1;
  Eventually(
      [&] {
        if (std::system(command.c_str()) != 0) return false;
        Dump window = LoadDump(shot);
        if (!window.ok || window.image.width != 1400 || window.image.height != 1100) return false;
        differing = 0;
        for (int y = 0; y < 480; ++y) {
          for (int x = 0; x < 640; ++x) {
            uint32_t want = expected.At(x, y);
            for (int k = 0; k < 4; ++k) {
              differing += window.At(left + 2 * x + (k & 1), top + 2 * y + (k >> 1)) != want;
            }
          }
        }
        return differing == 0;
      },
      90, 500);
  Stop(app);
  Stop(xvfb);
  fs::current_path(previous);
  EXPECT_EQ(differing, 0) << "window pixels that differ from the headless dump (-1: no capture)";
}

// The CD player in a window: its screen, then a real key press through the X server ends it;
// its message stays in the window until a second key.
TEST(Window, CdPlayerShowsItsScreenAndEndsOnAKeyPress) {
  if (!Have("Xvfb") || !Have("xwd") || !Have("xwdtopnm") || !Have("pnmtopng") || !Have("xdotool")) {
    GTEST_SKIP() << "Xvfb, xwd, netpbm and xdotool are needed for the window test";
  }
  Scenario s;
  s.name = "window-korong";
  s.program = "krg.prg";
  s.script = "wait 500\nkey x\n";
  s.env = {{"KOLIBRI_CD", "none"}};
  RunResult headless = RunScenario(s);
  ASSERT_EQ(headless.exitCode, 1);

  std::string display;
  pid_t xvfb = StartXvfb(&display);
  ASSERT_GT(xvfb, 0);
  std::string previous = fs::current_path().string();
  fs::current_path(headless.directory);
  pid_t app = Start({"./krg.prg"}, {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy",
                                    "KOLIBRI_CD=none", "ASAN_OPTIONS=detect_leaks=0"});
  std::string shot = headless.directory + "/window.png";
  std::string command =
      "DISPLAY=" + display + " xwd -root -silent | xwdtopnm 2>/dev/null | " + "pnmtopng > " + shot;
  // The 80 x 25 screen at 4:3, twice 640 x 480, in the middle of the screen: the title bar's
  // green at its left end, and the drive line's "C" in green on row 16.
  const int left = (1400 - 1280) / 2, top = (1100 - 960) / 2;
  bool shown = Eventually(
      [&] {
        if (std::system(command.c_str()) != 0) return false;
        Dump window = LoadDump(shot);
        return window.ok && window.image.width == 1400 &&
               window.At(left + 4, top + 4) == 0x00AA00u &&
               window.At(left + 1276, top + 30) == 0x00AA00u;
      },
      60, 300);
  EXPECT_TRUE(shown) << "no title bar in " << shot;
  // The first key ends the player, whose last screen then stays until a second one: a key
  // goes in until the program has ended.
  std::string key = "DISPLAY=" + display + " xdotool mousemove 700 550 key x";
  int code = -1;
  for (int keys = 0; keys < 60 && code == -1; ++keys) {
    EXPECT_EQ(std::system(key.c_str()), 0);
    code = WaitForExit(app, 1);
  }
  if (code != -1) app = -1;
  Stop(app);
  Stop(xvfb);
  fs::current_path(previous);
  ASSERT_NE(code, -1) << "the player did not end on the key";
  EXPECT_EQ(code, 1);
}

// Red, or green, pixels in the cells of a text row from `column` on, `count` columns wide, of
// the 80 x 25 screen at 4:3 in the middle of the 1400 x 1100 screen.
int CellPixels(const Dump& d, int row, int column, int count, uint32_t colour) {
  const int left = (1400 - 1280) / 2, top = (1100 - 960) / 2;
  int n = 0;
  for (int y = top + (row - 1) * 384 / 10; y < top + row * 384 / 10; ++y) {
    for (int x = left + (column - 1) * 16; x < left + (column - 1 + count) * 16; ++x) {
      n += d.At(x, y) == colour;
    }
  }
  return n;
}

// The CD player waits for a disc; a sheet dropped on its window ends the wait as a disc put
// into the drive did, and the answer "0" typed on the keyboard ends the player.
TEST(Window, CdPlayerTakesADiscDroppedOnItsWindow) {
  if (!Have("Xvfb") || !Have("xwd") || !Have("xwdtopnm") || !Have("pnmtopng") || !Have("xdotool")) {
    GTEST_SKIP() << "Xvfb, xwd, netpbm and xdotool are needed for the window test";
  }
  Scenario s;  // a copy of the issue with a two-track disc of silence
  s.name = "window-korong-drop";
  s.program = "krg.prg";
  s.script = "key x\n";
  s.env = {{"KOLIBRI_CD", "none"}};
  s.files = {{"drop.cue",
              "FILE \"drop.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
              " TRACK 02 AUDIO\n  INDEX 01 00:01:00\n"},
             {"drop.bin", std::string(150 * 2352, '\0')}};
  RunResult copy = RunScenario(s);
  std::string display;
  pid_t xvfb = StartXvfb(&display);
  ASSERT_GT(xvfb, 0);
  std::string previous = fs::current_path().string();
  fs::current_path(copy.directory);
  // The desktop libraries' own leaks at exit are not the program's.
  pid_t app =
      Start({"./krg.prg"}, {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "KOLIBRI_CD=empty",
                            "KOLIBRI_CD_LOCAL=1", "ASAN_OPTIONS=detect_leaks=0"});
  std::string shot = copy.directory + "/window.png";
  std::string command =
      "DISPLAY=" + display + " xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > " + shot;
  auto waitFor = [&](auto&& seen) {
    return Eventually(
        [&] {
          if (std::system(command.c_str()) != 0) return false;
          Dump window = LoadDump(shot);
          return window.ok && window.image.width == 1400 && seen(window);
        },
        60, 300);
  };
  // The wait's message in red on row 12; then the disc's first track listed on row 3.
  bool waiting = waitFor([](const Dump& d) { return CellPixels(d, 12, 9, 20, 0xAA0000u) > 0; });
  bool dropped = DropFile(display, copy.directory + "/drop.cue");
  bool listed = waitFor([](const Dump& d) {
    return CellPixels(d, 3, 37, 18, 0x00AA00u) > 0 && CellPixels(d, 12, 1, 80, 0xAA0000u) == 0;
  });
  std::string keys = "DISPLAY=" + display + " xdotool mousemove 700 550 type 0";
  EXPECT_EQ(std::system(keys.c_str()), 0);
  keys = "DISPLAY=" + display + " xdotool key Return";
  EXPECT_EQ(std::system(keys.c_str()), 0);
  int code = WaitForExit(app, 60);
  if (code != -1) app = -1;
  Stop(app);
  Stop(xvfb);
  fs::current_path(previous);
  EXPECT_TRUE(waiting) << "no disc wait in " << shot;
  EXPECT_TRUE(dropped) << "the window took no drop";
  EXPECT_TRUE(listed) << "no listing after the drop in " << shot;
  ASSERT_NE(code, -1) << "the player did not end on the answer";
  EXPECT_EQ(code, 0);
}

// A CUE sheet dropped on the window goes into the drive; Ctrl+F4 ejects the disc and inserts
// it again, reading its sheet anew: a sheet that has gone bad since leaves the drive empty, and
// the drive service says why.
TEST(Window, ADroppedSheetGoesIntoTheDriveAndCtrlF4InsertsItAgain) {
  if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
  Scenario s;
  s.name = "window-cd";
  s.program = "krg.prg";
  s.script = "wait 100\n";
  s.env = {{"KOLIBRI_CD", "none"}};
  RunResult run = RunScenario(s);
  std::string dir = run.directory;
  fs::create_directories(dir + "/run");
  fs::permissions(dir + "/run", fs::perms::owner_all);
  std::vector<char> bin(2352 * 400, 0);
  std::FILE* f = std::fopen((dir + "/d.bin").c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bin.data(), 1, bin.size(), f);
  std::fclose(f);
  auto writeSheet = [&](const std::string& text) {
    std::FILE* c = std::fopen((dir + "/d.cue").c_str(), "w");
    std::fputs(text.c_str(), c);
    std::fclose(c);
  };
  writeSheet("FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  std::string runtime = "XDG_RUNTIME_DIR=" + dir + "/run";
  std::string status = runtime + " " + dir + "/kolibri-cd --status > " + dir + "/status.txt";
  auto statusSays = [&](const std::string& what) {
    return Eventually(
        [&] {
          return std::system(status.c_str()) == 0 &&
                 ReadText(dir + "/status.txt").find(what) != std::string::npos;
        },
        60);
  };

  std::string display;
  pid_t xvfb = StartXvfb(&display);
  ASSERT_GT(xvfb, 0);
  std::string previous = fs::current_path().string();
  fs::current_path(dir);
  pid_t app = Start({"./krg.prg"},
                    {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "KOLIBRI_CD=" + dir + "/d.cue",
                     "KOLIBRI_CD_IDLE=2", "KOLIBRI_CD_CAPTURE=" + dir + "/capture.wav", runtime});
  // The player reads the disc as it starts, which starts the drive service with it.
  bool holds = statusSays("holds: " + dir + "/d.cue");
  fs::copy_file(dir + "/d.cue", dir + "/dropped.cue");
  bool dropped = DropFile(display, dir + "/dropped.cue");
  bool holdsDropped = statusSays("holds: " + dir + "/dropped.cue");
  // The dropped sheet goes bad.
  writeSheet("FILE d.bin BINARY\nTRACK 01 AUDIO\n");
  fs::rename(dir + "/d.cue", dir + "/dropped.cue");
  std::string key = "DISPLAY=" + display + " xdotool mousemove 700 550 key ctrl+F4";
  EXPECT_EQ(std::system(key.c_str()), 0);
  bool empty = statusSays("problem: dropped.cue:2: TRACK 1 has no INDEX 01");
  std::string said = ReadText(dir + "/status.txt");
  Stop(app);
  Stop(xvfb);
  fs::current_path(previous);
  EXPECT_TRUE(holds) << said;
  EXPECT_TRUE(dropped) << "the window took no drop";
  EXPECT_TRUE(holdsDropped) << said;
  EXPECT_TRUE(empty) << said;
  EXPECT_NE(said.find("holds: empty"), std::string::npos) << said;
}

// The player's question for a track, in green at the start of row 4.
bool PromptShown(const Dump& d) {
  return CellPixels(d, 4, 1, 24, 0x00AA00u) > 0;
}

TEST(Window, MuteInThePlayersWindowSilencesTheMusicAndIsKept) {
  if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
  Scenario s;
  s.name = "window-cd-mute";
  s.program = "krg.prg";
  s.script = "wait 100\n";
  s.env = {{"KOLIBRI_CD", "none"}};
  // A second of loud audio.
  const std::string bin(2352 * 75, '\x40');
  s.files = {{"d.cue", "FILE d.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"}, {"d.bin", bin}};
  RunResult run = RunScenario(s);
  std::string dir = run.directory;
  fs::create_directories(dir + "/run");
  fs::permissions(dir + "/run", fs::perms::owner_all);
  std::string display;
  pid_t xvfb = StartXvfb(&display);
  ASSERT_GT(xvfb, 0);
  std::string previous = fs::current_path().string();
  fs::current_path(dir);
  std::string capture = dir + "/capture.wav";
  pid_t app = Start(
      {"./krg.prg"},
      {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "KOLIBRI_CD=" + dir + "/d.cue",
       "KOLIBRI_CD_IDLE=2", "KOLIBRI_CD_CAPTURE=" + capture, "XDG_RUNTIME_DIR=" + dir + "/run",
       "XDG_CONFIG_HOME=" + dir + "/config", "KOLIBRI_SCALE=fill", "ASAN_OPTIONS=detect_leaks=0"});
  // The keys go in once the player asks for a track: the prompt's row in the window.
  std::string shot = dir + "/window.png";
  std::string command =
      "DISPLAY=" + display + " xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > " + shot;
  bool asks = Eventually(
      [&] {
        if (std::system(command.c_str()) != 0) return false;
        Dump window = LoadDump(shot);
        return window.ok && window.image.width == 1400 && PromptShown(window);
      },
      60, 300);
  EXPECT_TRUE(asks) << "no prompt in " << shot;
  std::string keys = "DISPLAY=" + display +
                     " xdotool mousemove 700 550 key ctrl+F9 type 1 && DISPLAY=" + display +
                     " xdotool key Return";
  EXPECT_EQ(std::system(keys.c_str()), 0);
  int code = WaitForExit(app, 60);
  if (code != -1) app = -1;
  // The whole track reaches the capture, every sample of it silent.
  std::string wav;
  Eventually(
      [&] {
        wav = ReadText(capture);
        return wav.size() >= 44 + bin.size();
      },
      60, 100);
  Stop(app);
  Stop(xvfb);
  fs::current_path(previous);
  EXPECT_EQ(code, 0) << "the player goes back after starting the music";
  ASSERT_EQ(wav.size(), 44 + bin.size());
  EXPECT_EQ(wav.find_first_not_of('\0', 44), std::string::npos) << "the music was heard";
  // The file keeps the key's change, not the scaling this run was given.
  std::string kept = ReadText(dir + "/config/kolibrimag/kolibrimag.ini");
  EXPECT_NE(kept.find("mute = true"), std::string::npos) << kept;
  EXPECT_NE(kept.find("scale = sharp"), std::string::npos) << kept;
}

TEST(Window, TheRotozoomFillsA4To3PictureAndEndsOnARealClickOrKey) {
  if (!Have("Xvfb") || !Have("xwd") || !Have("xwdtopnm") || !Have("pnmtopng") || !Have("xdotool")) {
    GTEST_SKIP() << "Xvfb, xwd, netpbm and xdotool are needed for the window test";
  }
  Scenario s;  // a copy of the issue to run in
  s.name = "window-rotozoom";
  s.program = "durudare.v6";
  s.script = "key a\n";
  RunResult copy = RunScenario(s);
  ASSERT_EQ(copy.exitCode, 0);
  std::string display;
  pid_t xvfb = StartXvfb(&display);
  ASSERT_GT(xvfb, 0);
  std::string previous = fs::current_path().string();
  fs::current_path(copy.directory);
  // The desktop libraries' own leaks at exit are not the program's.
  const std::vector<std::string> env = {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy",
                                        "XDG_CONFIG_HOME=" + copy.directory + "/config",
                                        "ASAN_OPTIONS=detect_leaks=0"};
  const struct {
    const char* tail;
    const char* input;  // xdotool words
  } kRuns[] = {{"", "click 1"}, {"a", "key space"}};
  for (const auto& run : kRuns) {
    std::vector<std::string> words = {"./durudare.v6"};
    if (*run.tail) words.push_back(run.tail);
    pid_t app = Start(words, env);
    ASSERT_GT(app, 0);
    std::string shot = copy.directory + "/window-" + (*run.tail ? run.tail : "empty") + ".png";
    std::string capture =
        "DISPLAY=" + display + " xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > " + shot;
    // 320 x 200 at four times the width and 4.8 times the height: 1280 x 960 in the middle of
    // the 1400 x 1100 screen, black around it. A busy machine may take a while to show it.
    const int left = (1400 - 1280) / 2, top = (1100 - 960) / 2;
    int lit = 0, dark = -1;
    Eventually(
        [&] {
          if (std::system(capture.c_str()) != 0) return false;
          Dump window = LoadDump(shot);
          if (!window.ok || window.image.width != 1400 || window.image.height != 1100) {
            return false;
          }
          lit = 0;
          for (int y = top; y < top + 960; y += 7) {
            for (int x = left; x < left + 1280; x += 7) lit += window.At(x, y) != 0;
          }
          dark = 0;
          for (int y = top; y < top + 960; y += 40) {
            dark += window.At(left - 2, y) != 0;
            dark += window.At(left + 1281, y) != 0;
          }
          return lit > 137 * 183 * 9 / 10 && dark == 0;
        },
        60, 500);
    EXPECT_GT(lit, 137 * 183 * 9 / 10) << run.tail;
    EXPECT_EQ(dark, 0) << run.tail;
    std::string input = "DISPLAY=" + display + " xdotool mousemove 700 550 " + run.input;
    EXPECT_EQ(std::system(input.c_str()), 0);
    int code = WaitForExit(app, 60);
    EXPECT_EQ(code, 0) << run.input;
    if (code != -1) app = -1;
    Stop(app);
  }
  Stop(xvfb);
  fs::current_path(previous);
}

}  // namespace
