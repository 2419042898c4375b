// Real X input into the window: quick clicks without moving all count, the companions show in
// the magazine's own window under real window managers, which gets its menu back after them,
// keys piled up hold nothing up, the clock follows the wall clock after the process was stopped
// or the computer slept, and full screen covers the screen with and without a window manager.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/scenarios/run.h"
#include "tests/scenarios/xprocess.h"

namespace fs = std::filesystem;

namespace {

// A virtual X display (1400 x 1100 unless told) with the magazine's issue copied for a run.
struct XSession {
  std::string display, directory, previous, config;
  pid_t xvfb = -1, wm = -1, app = -1;

  // With a window manager when one is named, on a screen of `screen`.
  XSession(const std::string& name, const std::string& windowManager = "",
           const std::string& screen = "1400x1100x24") {
    // A window manager that could not take the screen gets a fresh X server and a second try.
    for (int attempt = 0; attempt < 3; ++attempt) {
      xvfb = StartXvfb(&display, screen);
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
    // Truecolour even where the screen has no more than 256 colours.
    X("xwd -root -silent | xwdtopnm 2>/dev/null | pamdepth 255 | pnmtopng -force > " + directory +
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

// The lines of a trace file with their stamps: virtual milliseconds and the event.
struct Stamped {
  long ms;
  std::string event;
};
std::vector<Stamped> StampedTrace(const std::string& path) {
  std::vector<Stamped> lines;
  std::istringstream in(ReadText(path));
  for (std::string line; std::getline(in, line);) {
    size_t space = line.find(' ');
    if (line.rfind("T=", 0) != 0 || space == std::string::npos) continue;
    lines.push_back({std::atol(line.c_str() + 2), line.substr(space + 1)});
  }
  return lines;
}

// Whether the trace holds `event` after its line `from`; its index in `*at`.
bool TracedAfter(const std::string& path, const std::string& event, size_t from, size_t* at) {
  std::vector<Stamped> t = StampedTrace(path);
  for (size_t i = from; i < t.size(); ++i) {
    if (t[i].event.rfind(event, 0) == 0) {
      *at = i;
      return true;
    }
  }
  return false;
}

double SecondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// A screen point of the 640 x 480 screen in the window at twice its size, as xdotool words.
std::string At(int x, int y) {
  return std::to_string((1400 - 1280) / 2 + 2 * x) + " " + std::to_string((1100 - 960) / 2 + 2 * y);
}

// Waits for the menu: its background read and its palette loaded.
bool MenuUp(const std::string& trace) {
  return Eventually(
      [&] {
        std::string t = ReadText(trace);
        size_t at = t.find("open alap2.mek ok");
        return at != std::string::npos && t.find(" dac", at) != std::string::npos;
      },
      90, 100);
}

// Clicks at a screen point until the trace shows `event`. A click in the moment before the
// menu's loop reads the mouse is taken for a press already held, so the click comes again,
// each time once the one before has had ample time. The last click's time in `*when`.
bool ClickUntil(const XSession& x, const std::string& at, const std::string& trace,
                const std::string& event, std::chrono::steady_clock::time_point* when = nullptr) {
  const size_t from = StampedTrace(trace).size();
  for (int click = 0; click < 5; ++click) {
    if (when) *when = std::chrono::steady_clock::now();
    x.X("xdotool mousemove " + at + " click 1");
    size_t found;
    if (Eventually([&] { return TracedAfter(trace, event, from, &found); }, 15, 20)) return true;
  }
  return false;
}

// Twelve keys typed in the menu (the shell never reads them, as a reader paging with the
// arrow keys leaves them), then the exit button: the closing picture, a click that cuts it
// short, and the program ends at once, the keys thrown away.
TEST(WindowInput, KeysTypedInTheMenuHoldUpNeitherTheExitNorTheRotozoom) {
  if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
  {
    XSession x("window-keys-exit");
    const std::string trace = x.directory + "/trace.txt";
    x.Run({"./kolibrimag", "x"}, {"KOLIBRI_TRACE=" + trace});
    ASSERT_TRUE(MenuUp(trace)) << ReadText(trace);
    x.X("xdotool mousemove " + At(350, 240) + " type abcdefghijkl");
    ASSERT_TRUE(ClickUntil(x, At(495, 440), trace, "open ejjel.mek ok")) << ReadText(trace);
    auto cut = std::chrono::steady_clock::now();
    x.X("xdotool click 1");
    int code = WaitForExit(x.app, 30);
    double took = SecondsSince(cut);
    x.app = -1;
    ASSERT_EQ(code, 0) << ReadText(trace);
    // After the text mode the twelve keys are read and the program ends without waiting for
    // input. The machine's time follows the wall clock, so a busy machine may put a moment
    // between them; a wait for input would last until the next key or motion, which never
    // comes.
    std::vector<Stamped> t = StampedTrace(trace);
    ASSERT_GE(t.size(), 14u);
    const Stamped& text = t[t.size() - 14];
    EXPECT_EQ(text.event, "mode 3");
    constexpr int kMoment = 5000;  // ms of the machine's time
    for (size_t i = t.size() - 13; i + 1 < t.size(); ++i) {
      EXPECT_EQ(t[i].event.rfind("key ", 0), 0u) << t[i].event;
      EXPECT_LE(t[i].ms - text.ms, kMoment) << t[i].event;
    }
    EXPECT_EQ(t.back().event, "exit 0");
    EXPECT_LE(t.back().ms - text.ms, kMoment);
    std::printf("the exit: closing picture cut short, the program ended %.2f s later\n", took);
  }
  {
    // The same keys before the rotozoom starts from the top strip, and twelve in the rotozoom:
    // the first ends it, the others are taken, and the magazine is back.
    XSession x("window-keys-rotozoom");
    const std::string trace = x.directory + "/trace.txt";
    const std::string childTrace = x.directory + "/child-trace.txt";
    x.Run({"./kolibrimag", "x"}, {"KOLIBRI_TRACE=" + trace, "KOLIBRI_CHILD_TRACE=" + childTrace});
    ASSERT_TRUE(MenuUp(trace)) << ReadText(trace);
    x.X("xdotool mousemove " + At(350, 240) + " type abcdefghijkl");
    std::chrono::steady_clock::time_point click;
    ASSERT_TRUE(ClickUntil(x, At(100, 40), trace, "exec durudare.v6", &click)) << ReadText(trace);
    size_t exec = 0;
    TracedAfter(trace, "exec durudare.v6", 0, &exec);
    double start = SecondsSince(click);
    // The demo is up in the magazine's window once it has set its mode: it takes the keys
    // typed into the window.
    ASSERT_TRUE(Eventually(
        [&] { return ReadText(childTrace).find(" mode 13") != std::string::npos; }, 60, 50))
        << ReadText(childTrace);
    auto typed = std::chrono::steady_clock::now();
    x.X("xdotool mousemove " + At(320, 240) + " type abcdefghijkl");
    size_t back = 0;
    EXPECT_TRUE(Eventually([&] { return TracedAfter(trace, "mode 101", exec, &back); }, 30, 20))
        << ReadText(trace);
    double end = SecondsSince(typed);
    std::printf(
        "the rotozoom: started %.2f s after the click, the magazine back %.2f s after "
        "the keys\n",
        start, end);
  }
}

// The clock screen's ticks against the wall clock: before, after the process was stopped for
// 5 s (SIGSTOP, SIGCONT) and after a simulated suspend of 20 s (KOLIBRI_TEST_SUSPEND, SIGUSR1).
// The machine's clock must follow the wall clock within a second, with no burst of ticks.
TEST(WindowInput, TheClockFollowsTheWallClockAfterAStopAndASuspend) {
  if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
  XSession x("window-clock");
  const std::string trace = x.directory + "/trace.txt";
  auto begin = std::chrono::steady_clock::now();
  x.Run({"./kolibrimag", "x"}, {"KOLIBRI_TRACE=" + trace, "KOLIBRI_TEST_SUSPEND=20"});
  ASSERT_TRUE(MenuUp(trace)) << ReadText(trace);
  ASSERT_TRUE(ClickUntil(x, At(597, 440), trace, "tone 1700")) << ReadText(trace);
  size_t seen = 0;
  // For `seconds`, each new tick's wall time less its machine time, the least of them (the
  // one looked at soonest after it came), and how many came.
  auto watch = [&](double seconds, int* ticks) {
    double least = 1e9;
    *ticks = 0;
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
      double wall = SecondsSince(begin);
      std::vector<Stamped> t = StampedTrace(trace);
      for (; seen < t.size(); ++seen) {
        if (t[seen].event != "tone 1700") continue;
        least = std::min(least, wall - t[seen].ms / 1000.0);
        ++*ticks;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return least;
  };
  seen = StampedTrace(trace).size();
  int ticks = 0;
  double before = watch(3, &ticks);
  ASSERT_GE(ticks, 2);
  kill(x.app, SIGSTOP);
  std::this_thread::sleep_for(std::chrono::seconds(5));
  kill(x.app, SIGCONT);
  double stopped = watch(4, &ticks);
  EXPECT_GE(ticks, 2);
  EXPECT_LE(ticks, 6) << "a burst of ticks after the stop";
  EXPECT_LT(std::abs(stopped - before), 1.0) << before << " then " << stopped;
  kill(x.app, SIGUSR1);
  double slept = watch(4, &ticks);
  EXPECT_GE(ticks, 2);
  EXPECT_LE(ticks, 6) << "a burst of ticks after the suspend";
  // The host's clock went 20 s ahead of the wall clock the test keeps.
  EXPECT_LT(std::abs(slept + 20 - before), 1.0) << before << " then " << slept;
  std::printf(
      "machine clock behind the wall: %.3f s before, %.3f s after a 5 s stop, %.3f s "
      "after a 20 s suspend\n",
      before, stopped, slept + 20);
}

// Full screen on a 1920 x 1080 screen, with no window manager and with one: the window covers
// the screen and the whole picture shows, at twice the size in its middle; Alt+Enter gives the
// window back.
TEST(WindowInput, FullScreenShowsTheWholePictureWithAndWithoutAWindowManager) {
  if (!Have("Xvfb") || !Have("xwd") || !Have("xdotool") || !Have("pnmtopng") || !Have("xwininfo") ||
      !Have("openbox")) {
    GTEST_SKIP() << "Xvfb, xwd, xdotool, xwininfo, netpbm and openbox are needed for the test";
  }
  Scenario menu;
  menu.name = "window-fullscreen-expected";
  menu.args = {"x"};
  menu.script = std::string(kMenuUp) + "shot menu.png\n";
  menu.timeLimit = 9;
  Dump expected = LoadDump(RunScenario(menu).directory + "/menu.png");
  ASSERT_TRUE(expected.ok);
  const int left = (1920 - 1280) / 2, top = (1080 - 960) / 2;
  for (bool manager : {false, true}) {
    SCOPED_TRACE(manager ? "with openbox" : "without a window manager");
    XSession x(manager ? "window-fullscreen-openbox" : "window-fullscreen-bare",
               manager ? "openbox" : "", "1920x1080x24");
    if (manager) {
      ASSERT_GT(x.wm, 0) << "the window manager did not start";
    }
    x.Run({"./kolibrimag", "x"}, {"KOLIBRI_FULLSCREEN=1", "KOLIBRI_SCALE=integer"});
    // The program's pointer where the mouse driver puts it after a reset, as in the dump.
    const std::string centre = std::to_string(left + 2 * 320) + " " + std::to_string(top + 2 * 240);
    int differing = -1;
    std::string geometry;
    Eventually(
        [&] {
          x.X("xdotool mousemove " + centre);
          geometry = x.X("xwininfo -name 'Kolibrimag 06'");
          Dump screen = x.Shot("screen.png");
          if (!screen.ok || screen.image.width != 1920 || screen.image.height != 1080) return false;
          differing = 0;
          for (int py = 0; py < 480; ++py) {
            for (int px = 0; px < 640; ++px) {
              if (px >= 305 && px < 330 && py >= 235 && py < 270) continue;
              differing += screen.At(left + 2 * px, top + 2 * py) != expected.At(px, py);
            }
          }
          return differing == 0;
        },
        90, 250);
    EXPECT_EQ(differing, 0) << "the picture is not whole on the screen: " << x.directory
                            << "/screen.png";
    EXPECT_NE(geometry.find("Width: 1920"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Height: 1080"), std::string::npos) << geometry;
    // Alt+Enter: back to the window it was, twice the picture's size.
    x.X("xdotool key alt+Return");
    EXPECT_TRUE(Eventually(
        [&] {
          geometry = x.X("xwininfo -name 'Kolibrimag 06'");
          return geometry.find("Width: 1280") != std::string::npos &&
                 geometry.find("Height: 960") != std::string::npos;
        },
        60, 250))
        << geometry;
  }
}

}  // namespace
