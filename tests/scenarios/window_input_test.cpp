// Real X input into the window: quick clicks without moving all count, and the companions show
// in the magazine's own window under real window managers, which gets its menu back after them.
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

  // With a window manager when one is named.
  XSession(const std::string& name, const std::string& windowManager = "") {
    // A window manager that could not take the screen gets a fresh X server and a second try.
    for (int attempt = 0; attempt < 3; ++attempt) {
      xvfb = StartXvfb(&display);
      if (windowManager.empty() || xvfb <= 0) break;
      wm = StartWindowManager(windowManager, display);
      if (wm > 0) break;
      Stop(xvfb);
      xvfb = -1;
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
    env.push_back("HOME=" + directory);
    app = Start(words, env, directory + "/window.log");
  }
  std::string X(const std::string& command) const {
    return Output("DISPLAY=" + display + " " + command + " 2>/dev/null");
  }
  Dump Shot(const std::string& file) const {
    // Always true colour: a screen of 256 colours or fewer would otherwise come out paletted.
    X("xwd -root -silent | xwdtopnm 2>/dev/null | pnmdepth 255 | pnmtopng -force > " + directory +
      "/" + file);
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
  Eventually(
      [&] {
        differing = ContentDiffers(x.Shot("window.png"), expected);
        return differing == 0;
      },
      seconds, 250);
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

  XSession x("window-clicks");
  x.Run({"./kolibrimag", "x"});
  ASSERT_EQ(WaitForContent(x, page1, 90), 0) << "the menu did not come up";
  // The next and previous arrows, at twice the size in the middle of the screen.
  const int left = (1400 - 1280) / 2, top = (1100 - 960) / 2;
  const std::string next = std::to_string(left + 2 * 380) + " " + std::to_string(top + 2 * 440);
  const std::string prev = std::to_string(left + 2 * 258) + " " + std::to_string(top + 2 * 440);
  for (int round = 0; round < 10; ++round) {
    x.X("xdotool mousemove " + next + " click --repeat 5 --delay 120 1");
    EXPECT_EQ(WaitForContent(x, page4, 30), 0) << "round " << round << ": not on page 4";
    x.X("xdotool mousemove " + prev + " click --repeat 5 --delay 120 1");
    EXPECT_EQ(WaitForContent(x, page1, 30), 0) << "round " << round << ": not back on page 1";
  }
}

// The client area of the window named `title`: its id and where it stands on the screen.
struct Placed {
  std::string id;
  int x = 0, y = 0, w = 0, h = 0;
};
bool FindWindow(const XSession& x, const std::string& title, Placed* p) {
  std::string ids = x.X("xdotool search --name '^" + title + "$'");
  if (ids.empty()) return false;
  p->id = ids.substr(0, ids.find('\n'));
  std::string info = x.X("xwininfo -id " + p->id);
  auto field = [&](const std::string& name, int* out) {
    size_t at = info.find(name);
    if (at == std::string::npos) return false;
    *out = std::atoi(info.c_str() + at + name.size());
    return true;
  };
  return field("Absolute upper-left X:", &p->x) && field("Absolute upper-left Y:", &p->y) &&
         field("Width:", &p->w) && field("Height:", &p->h);
}

// How the one window fares over a run: never iconic, never another top-level window.
struct WindowWatch {
  const XSession* x = nullptr;
  std::string id;
  int notNormal = 0, mostWindows = 0;
  std::string lastState;
  void Look() {
    lastState = x->X("xprop -id " + id + " WM_STATE");
    notNormal += lastState.find("window state: Normal") == std::string::npos;
    std::string list = x->X("wmctrl -l");
    int windows = 0;
    for (char c : list) windows += c == '\n';
    mostWindows = std::max(mostWindows, windows);
  }
};

// Pixels of a 640 x 480 screen at twice its size from (left, top) of a capture that differ from
// a headless dump; -1 when the capture is missing.
int ScreenDiffers(const Dump& window, const Dump& expected, int left, int top) {
  if (!window.ok || !expected.ok || window.image.width != 1400 || window.image.height != 1100) {
    return -1;
  }
  int differing = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      uint32_t want = expected.At(x, y);
      for (int k = 0; k < 4; ++k) {
        differing += window.At(left + 2 * x + (k & 1), top + 2 * y + (k >> 1)) != want;
      }
    }
  }
  return differing;
}

// The menu as the headless host draws it, the pointer at home as after every companion.
Dump ExpectedMenu(const std::string& name) {
  Scenario menu;
  menu.name = name;
  menu.args = {"x"};
  menu.script = std::string(kMenuUp) + "shot menu.png\n";
  menu.timeLimit = 9;
  return LoadDump(RunScenario(menu).directory + "/menu.png");
}

// The magazine in its window under a window manager, scaled by whole multiples only so that
// every pixel of its screen is four of the window's, with what a test does to it and sees.
struct Magazine {
  XSession x;
  std::string trace, childTrace;
  Placed w;
  WindowWatch watch;
  int left = 0, top = 0;  // the picture's top left corner on the screen
  bool fullscreen = false;
  bool started = false;  // the magazine was started (the window manager had come up)

  Magazine(const std::string& name, const std::string& windowManager, bool full)
      : x(name, windowManager), fullscreen(full) {
    trace = x.directory + "/trace.txt";
    childTrace = x.directory + "/child-trace.txt";
    watch.x = &x;
  }
  bool Start() {
    if (x.wm <= 0) return false;
    started = true;
    x.Run({"./kolibrimag", "x"}, {"KOLIBRI_SCALE=integer", "KOLIBRI_CD=none",
                                  "KOLIBRI_TRACE=" + trace, "KOLIBRI_CHILD_TRACE=" + childTrace,
                                  std::string("KOLIBRI_FULLSCREEN=") + (fullscreen ? "1" : "0")});
    if (!Eventually([&] { return FindWindow(x, "Kolibrimag 06", &w); }, 60, 250)) return false;
    watch.id = w.id;
    return true;
  }
  // The picture in the middle of the window's client area, where it stands once the window
  // manager has placed it.
  bool Place() {
    if (!FindWindow(x, "Kolibrimag 06", &w)) return false;
    left = w.x + (w.w - 1280) / 2;
    top = w.y + (w.h - 960) / 2;
    return w.w >= 1280 && w.h >= 960 && (!fullscreen || (w.w == 1400 && w.h == 1100));
  }
  // Waits until the screen shows `want`; the last capture stays in `file`.
  int ScreenIs(const Dump& want, const std::string& file, int seconds) {
    int differing = -1;
    Eventually(
        [&] {
          watch.Look();
          if (!Place()) return false;
          differing = ScreenDiffers(x.Shot(file), want, left, top);
          return differing == 0;
        },
        seconds, 250);
    return differing;
  }
  // Where a point of the screen is on the X screen, for xdotool.
  std::string At(int sx, int sy) const {
    return std::to_string(left + 2 * sx) + " " + std::to_string(top + 2 * sy);
  }
  std::string Home() const { return At(310, 240); }  // where the pointer stands after a companion
  // Clicked again until the companion starts: a click in the moment before the menu's loop
  // reads the mouse is taken for a press already held.
  bool StartCompanion(int sx, int sy, const std::string& program) {
    for (int click = 0; click < 5; ++click) {
      x.X("xdotool mousemove " + At(sx, sy) + " click 1");
      if (Eventually([&] { return ReadText(trace).find("exec " + program) != std::string::npos; },
                     15, 100)) {
        return true;
      }
    }
    return false;
  }
  bool StartPlayer() { return StartCompanion(50, 440, "krg.prg"); }
  bool StartRotozoom() { return StartCompanion(150, 40, "durudare.v6"); }
  // The player's screen: its title bar's green at the picture's corners.
  bool PlayerShows() {
    return Eventually(
        [&] {
          watch.Look();
          Dump d = x.Shot("player.png");
          return d.ok && d.image.width == 1400 && d.At(left + 4, top + 4) == 0x00AA00u &&
                 d.At(left + 1276, top + 30) == 0x00AA00u;
        },
        60, 250);
  }
  // The rotozoom fills the picture, content area and all.
  bool RotozoomShows() {
    return Eventually(
        [&] {
          watch.Look();
          if (ReadText(childTrace).find("mode 13") == std::string::npos || !Place()) return false;
          Dump d = x.Shot("rotozoom.png");
          if (!d.ok || d.image.width != 1400) return false;
          int lit = 0, all = 0;
          for (int y = 100; y < 380; y += 5) {
            for (int sx = 0; sx < 640; sx += 5, ++all) lit += d.At(left + 2 * sx, top + 2 * y) != 0;
          }
          return lit > all * 9 / 10;
        },
        60, 250);
  }
  std::string Title() const { return x.X("xdotool getwindowname " + w.id); }
};

bool HaveWindowTools(const char* windowManager) {
  return Have("Xvfb") && Have("xwd") && Have("xdotool") && Have("xwininfo") && Have("xprop") &&
         Have("wmctrl") && Have("pnmtopng") && Have(windowManager);
}

struct OneWindowCase {
  const char* windowManager;
  bool fullscreen;
};

void PrintTo(const OneWindowCase& c, std::ostream* out) {
  *out << c.windowManager << (c.fullscreen ? ", full screen" : ", a window");
}

class OneWindow : public ::testing::TestWithParam<OneWindowCase> {};

// The player and the rotozoom show in the magazine's window, whatever the window manager and
// in full screen too, and the menu comes back in it pixel for pixel; a companion killed gives
// the window back at once. The window is never iconic and never has a second one beside it.
TEST_P(OneWindow, CompanionsShowInTheMagazinesWindowAndTheMenuComesBack) {
  const OneWindowCase c = GetParam();
  if (!HaveWindowTools(c.windowManager)) {
    GTEST_SKIP() << "Xvfb, xwd, xdotool, xwininfo, xprop, wmctrl, netpbm and " << c.windowManager
                 << " are needed for the window test";
  }
  Dump expected = ExpectedMenu(std::string("one-window-expected-") + c.windowManager);
  ASSERT_TRUE(expected.ok);
  Magazine m(std::string("one-window-") + c.windowManager + (c.fullscreen ? "-full" : ""),
             c.windowManager, c.fullscreen);
  ASSERT_TRUE(m.Start()) << (m.started ? "the magazine's window did not come up:\n" +
                                             ReadText(m.x.directory + "/window.log")
                                       : std::string(c.windowManager) + " did not come up");
  ASSERT_EQ(m.ScreenIs(expected, "menu.png", 90), 0)
      << "the menu did not come up in " << m.w.w << "x" << m.w.h << "+" << m.w.x << "+" << m.w.y;

  ASSERT_TRUE(m.StartPlayer()) << ReadText(m.trace);
  EXPECT_TRUE(m.PlayerShows()) << "the player is not in the magazine's window";
  // A key ends it ("Nincs !": no drive), with the pointer parked where the menu puts it.
  m.x.X("xdotool mousemove " + m.Home() + " key x");
  EXPECT_EQ(m.ScreenIs(expected, "menu-after-player.png", 60), 0)
      << "the menu is not back after the player";

  ASSERT_TRUE(m.StartRotozoom()) << ReadText(m.trace);
  EXPECT_TRUE(m.RotozoomShows()) << "the rotozoom is not in the magazine's window";
  m.x.X("xdotool mousemove " + m.Home() + " click 1");
  EXPECT_EQ(m.ScreenIs(expected, "menu-after-rotozoom.png", 60), 0)
      << "the menu is not back after the rotozoom";

  // A companion killed gives the window back at once, its menu and all.
  ASSERT_TRUE(m.StartRotozoom()) << ReadText(m.trace);
  EXPECT_TRUE(m.RotozoomShows());
  m.x.X("xdotool mousemove " + m.Home());
  std::string children = ReadText("/proc/" + std::to_string(m.x.app) + "/task/" +
                                  std::to_string(m.x.app) + "/children");
  pid_t companion = static_cast<pid_t>(std::atoi(children.c_str()));
  ASSERT_GT(companion, 0) << "no companion runs";
  kill(companion, SIGKILL);
  EXPECT_EQ(m.ScreenIs(expected, "menu-after-kill.png", 60), 0)
      << "the menu is not back after the companion was killed";

  EXPECT_EQ(m.watch.notNormal, 0) << "the window was not in its normal state:\n"
                                  << m.watch.lastState;
  EXPECT_EQ(m.watch.mostWindows, 1) << "more than the one window";
}

const OneWindowCase kOneWindowCases[] = {
    {"openbox", false}, {"openbox", true}, {"icewm", false}, {"icewm", true}};

INSTANTIATE_TEST_SUITE_P(WindowManagers, OneWindow, ::testing::ValuesIn(kOneWindowCases),
                         [](const ::testing::TestParamInfo<OneWindowCase>& run) {
                           return std::string(run.param.windowManager) +
                                  (run.param.fullscreen ? "FullScreen" : "Window");
                         });

// The window's keys act on what it shows while a companion runs: a screenshot is of the
// companion's screen, Pause stands its time still, Alt+Enter goes full screen and stays so for
// the magazine, Ctrl+Pause is the companion's Ctrl-Break, and what the keys changed is kept.
TEST(WindowInput, TheWindowsKeysActOnTheCompanionItShows) {
  if (!HaveWindowTools("openbox")) GTEST_SKIP() << "the window test's tools and openbox are needed";
  Dump expected = ExpectedMenu("window-keys-expected");
  ASSERT_TRUE(expected.ok);
  Magazine m("window-keys", "openbox", false);
  ASSERT_TRUE(m.Start());
  ASSERT_EQ(m.ScreenIs(expected, "menu.png", 90), 0);

  ASSERT_TRUE(m.StartRotozoom()) << ReadText(m.trace);
  ASSERT_TRUE(m.RotozoomShows());
  m.x.X("xdotool mousemove " + m.Home() + " key ctrl+F5");
  const std::string pictures = m.x.directory + "/Pictures";
  Dump shot;
  bool saved = Eventually(
      [&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(pictures, ec)) {
          shot = LoadDump(e.path().string());
          if (shot.ok) return true;
        }
        return false;
      },
      30, 100);
  ASSERT_TRUE(saved) << "no screenshot in " << pictures;
  EXPECT_EQ(shot.image.width, 320u) << "the screenshot is not of the rotozoom's screen";
  EXPECT_EQ(shot.image.height, 200u);

  m.x.X("xdotool key Pause");
  EXPECT_TRUE(Eventually([&] { return m.Title().find("paused") != std::string::npos; }, 30, 100))
      << m.Title();
  m.x.X("xdotool key Pause");
  EXPECT_TRUE(Eventually([&] { return m.Title() == "Kolibrimag 06\n"; }, 30, 100)) << m.Title();

  m.x.X("xdotool key alt+Return");
  m.fullscreen = true;
  EXPECT_TRUE(Eventually([&] { return m.Place(); }, 30, 100)) << "not full screen";
  EXPECT_TRUE(m.RotozoomShows()) << "the rotozoom is not in the full-screen window";
  m.x.X("xdotool mousemove " + m.Home() + " click 1");
  EXPECT_EQ(m.ScreenIs(expected, "menu-after-rotozoom.png", 60), 0)
      << "the full-screen window has not the menu";

  ASSERT_TRUE(m.StartPlayer());
  ASSERT_TRUE(m.PlayerShows());
  m.x.X("xdotool mousemove " + m.Home() + " key ctrl+Pause");
  EXPECT_TRUE(Eventually(
      [&] { return ReadText(m.childTrace).find("exit 255") != std::string::npos; }, 30, 100))
      << ReadText(m.childTrace);
  EXPECT_EQ(m.ScreenIs(expected, "menu-after-player.png", 60), 0);

  std::string kept = ReadText(m.x.config + "/kolibrimag/kolibrimag.ini");
  EXPECT_NE(kept.find("fullscreen = true"), std::string::npos) << kept;
  EXPECT_EQ(m.watch.notNormal, 0) << m.watch.lastState;
  EXPECT_EQ(m.watch.mostWindows, 1);
}

}  // namespace
