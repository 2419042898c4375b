// Real X input into the window: quick clicks without moving all count, and a companion started
// from the full-screen magazine opens full screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/scenarios/run.h"
#include "tests/scenarios/xprocess.h"

namespace fs = std::filesystem;

namespace {

// A virtual X display of 1400 x 1100 with the magazine's issue copied for a run.
struct XSession {
  std::string display, directory, previous, config;
  pid_t xvfb = -1, wm = -1, app = -1;

  // With a window manager when asked: full screen on X needs one.
  XSession(const std::string& name, bool windowManager) {
    // Xvfb picks a display no other server holds and writes its number to the pipe.
    int pipe[2];
    if (::pipe(pipe) == 0) {
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      const char* argv[] = {"Xvfb",         "-displayfd", "3",   "-screen", "0",
                            "1400x1100x24", "-nolisten",  "tcp", nullptr};
      if (posix_spawnp(&xvfb, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
        xvfb = -1;
      }
      posix_spawn_file_actions_destroy(&actions);
      close(pipe[1]);
      char number[16] = {};
      ssize_t n = read(pipe[0], number, sizeof number - 1);
      close(pipe[0]);
      if (n > 0) display = ":" + std::string(number, std::strcspn(number, "\n"));
    }
    if (windowManager) {
      wm = Start({"openbox"}, {"DISPLAY=" + display});
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    Scenario s;
    s.name = name;
    s.script = "";
    s.timeLimit = 0.001;
    directory = RunScenario(s).directory;  // a fresh copy of the issue
    config = directory + "/config";
    fs::create_directories(config);
    previous = fs::current_path().string();
    fs::current_path(directory);
  }
  ~XSession() {
    Stop(app);
    Stop(wm);
    Stop(xvfb);
    fs::current_path(previous);
  }
  void Run(const std::vector<std::string>& words, std::vector<std::string> env = {}) {
    env.push_back("DISPLAY=" + display);
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    env.push_back("XDG_CONFIG_HOME=" + config);
    app = Start(words, env, directory + "/window.log");
  }
  std::string X(const std::string& command) const {
    return Output("DISPLAY=" + display + " " + command + " 2>/dev/null");
  }
  Dump Shot(const std::string& file) const {
    X("xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > " + directory + "/" + file);
    return LoadDump(directory + "/" + file);
  }
};

// How many pixels of the content area (where the menu columns stand) differ between a window
// capture at twice the size, centred on the 1400 x 1100 screen, and a headless dump.
int ContentDiffers(const Dump& window, const Dump& expected) {
  if (!window.ok || !expected.ok || window.image.width != 1400) return -1;
  const int left = (1400 - 1280) / 2, top = (1100 - 960) / 2;
  int differing = 0;
  for (int y = 100; y < 380; ++y) {
    for (int x = 0; x < 640; ++x) {
      // The dump's pointer stands where the mouse driver puts it after a reset.
      if (x >= 305 && x < 330 && y >= 235 && y < 270) continue;
      differing += window.At(left + 2 * x, top + 2 * y) != expected.At(x, y);
    }
  }
  return differing;
}

// Waits until the content area shows `expected`, for at most `seconds`.
int WaitForContent(const XSession& x, const Dump& expected, int seconds) {
  int differing = -1;
  for (int i = 0; i < seconds * 4 && differing != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    differing = ContentDiffers(x.Shot("window.png"), expected);
  }
  return differing;
}

TEST(WindowInput, QuickClicksWithoutMovingEachCount) {
  if (!Have("Xvfb") || !Have("xwd") || !Have("xdotool") || !Have("pnmtopng")) {
    GTEST_SKIP() << "Xvfb, xwd, xdotool and netpbm are needed for the window test";
  }
  // The menu's pages 4 and 1 as the headless host draws them.
  Scenario pages;
  pages.name = "window-clicks-expected";
  pages.args = {"x"};
  pages.script = std::string(kMenuUp) + "shot page1.png\n" +
                 "click 380 440\nwait 300\nclick 380 440\nwait 300\nclick 380 440\nwait 300\n" +
                 "shot page4.png\n";
  pages.timeLimit = 9;
  RunResult expected = RunScenario(pages);
  Dump page1 = LoadDump(expected.directory + "/page1.png");
  Dump page4 = LoadDump(expected.directory + "/page4.png");
  ASSERT_TRUE(page1.ok && page4.ok);

  XSession x("window-clicks", false);
  x.Run({"./kolibrimag", "x"});
  ASSERT_EQ(WaitForContent(x, page1, 30), 0) << "the menu did not come up";
  // The next and previous arrows, at twice the size in the middle of the screen.
  const int left = (1400 - 1280) / 2, top = (1100 - 960) / 2;
  const std::string next = std::to_string(left + 2 * 380) + " " + std::to_string(top + 2 * 440);
  const std::string prev = std::to_string(left + 2 * 258) + " " + std::to_string(top + 2 * 440);
  for (int round = 0; round < 10; ++round) {
    x.X("xdotool mousemove " + next + " click --repeat 5 --delay 120 1");
    EXPECT_EQ(WaitForContent(x, page4, 10), 0) << "round " << round << ": not on page 4";
    x.X("xdotool mousemove " + prev + " click --repeat 5 --delay 120 1");
    EXPECT_EQ(WaitForContent(x, page1, 10), 0) << "round " << round << ": not back on page 1";
  }
}

TEST(WindowInput, ACompanionStartedFromTheFullScreenMagazineOpensFullScreen) {
  if (!Have("Xvfb") || !Have("xdotool") || !Have("xwininfo") || !Have("openbox")) {
    GTEST_SKIP() << "Xvfb, xdotool, xwininfo and openbox are needed for the window test";
  }
  XSession x("window-companion", true);
  x.Run({"./kolibrimag", "x"}, {"KOLIBRI_FULLSCREEN=1"});
  // The left half of the top strip starts the rotozoom after the release; a click before the
  // menu is up only cuts the opening picture short, so the click comes again until it starts.
  std::string windows;
  for (int i = 0; i < 40 && windows.find("\"Durudare\"") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(750));
    windows = x.X("xwininfo -root -tree");
    if (windows.find("\"Durudare\"") == std::string::npos) x.X("xdotool mousemove 300 60 click 1");
  }
  size_t at = windows.find("\"Durudare\"");
  ASSERT_NE(at, std::string::npos) << windows;
  std::string line = windows.substr(at, windows.find('\n', at) - at);
  EXPECT_NE(line.find("1400x1100+0+0"), std::string::npos) << line;
}

}  // namespace
