// What the headless host writes and reads: dumps, shots and their text never replace what is
// not a file, nor the script; the script is read the safe way; a full disk leaves "km.cfg" as it
// was; a companion ends with its shell however the shell ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/scenarios/run.h"
#include "tests/support/eventually.h"
#include "tests/support/fulldisk.h"
#include "tests/support/nonregular.h"

namespace fs = std::filesystem;

namespace {

int Lines(const std::string& s) {
  return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

// The adapter menu: text mode, so that a dump and a shot each have their text beside them.
Scenario AdapterMenu(const std::string& script) {
  Scenario s;
  s.env = {{"KOLIBRI_VESA", "0"}};
  s.script = script;
  s.timeLimit = 30;
  return s;
}

constexpr char kShotThenQuit[] = "wait 1000\nshot menu.png\nkey Esc\n";

// Whatever is not a regular file in an output's place stays as it is, and the output says so in
// one line: the dump and its text before the run, a shot and its text when it is taken (the run
// goes on). Neither half of a dump or a shot is written when the other is refused.
TEST(Outputs, NoneReplacesWhatIsNotAFile) {
  const struct {
    const char* target;  // what is made something other than a file
    bool beforeTheRun;   // refused at the start (exit 125), else the shot only
  } kTargets[] = {{"end.png", true}, {"end.txt", true}, {"menu.png", false}, {"menu.txt", false}};
  for (const std::string& kind : NonRegularKinds()) {
    for (const auto& t : kTargets) {
      Scenario s = AdapterMenu(kShotThenQuit);
      s.nonRegular = {{t.target, kind}};
      RunResult run = RunScenario(s);
      std::string path = run.directory + "/" + t.target;
      if (kind == "device" && !StillNonRegular(path, kind)) {
        std::printf("(no device node: this system refuses mknod)\n");
        break;
      }
      SCOPED_TRACE(kind + " at " + t.target + ": " + run.errors);
      EXPECT_TRUE(StillNonRegular(path, kind));
      // The shots are named as the script names them, the dump as KOLIBRI_DUMP does.
      EXPECT_NE(run.errors.find((t.beforeTheRun ? path : t.target) + ": "), std::string::npos);
      EXPECT_NE(run.errors.find("not a regular file; nothing written"), std::string::npos);
      EXPECT_EQ(Lines(run.errors), 1);
      for (const char* other : {"end.png", "end.txt", "menu.png", "menu.txt"}) {
        EXPECT_FALSE(fs::exists(run.directory + "/" + other + ".part")) << other;
      }
      if (t.beforeTheRun) {
        EXPECT_EQ(run.exitCode, 125);
        EXPECT_TRUE(run.trace.empty());
        EXPECT_EQ(run.errors.rfind("kolibrimag: KOLIBRI_DUMP ", 0), 0u);
      } else {
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errors.rfind("headless: ", 0), 0u);
        const char* pair = std::string(t.target) == "menu.png" ? "menu.txt" : "menu.png";
        EXPECT_FALSE(fs::exists(run.directory + "/" + pair)) << pair;
        EXPECT_TRUE(fs::is_regular_file(run.dumpPath));
      }
    }
  }
}

// Nothing writes over the script: a dump whose picture or text would be the script is refused
// before the run, as is a shot whose picture would; a shot whose text would is not taken when
// the screen is text (the run goes on), and taken as a picture alone in graphics modes.
TEST(Outputs, NoneWritesOverTheScript) {
  const struct {
    const char* dump;    // KOLIBRI_DUMP, relative to the run's folder
    std::string script;  // the script's text
    bool text;           // the adapter menu in text mode, else the magazine's menu
    int exitCode;
    const char* error;  // "" for none
  } kCases[] = {
      {"script.png", kShotThenQuit, true, 125,
       "KOLIBRI_DUMP script.png would write over the script"},
      {"script.txt", kShotThenQuit, true, 125,
       "KOLIBRI_DUMP script.txt would write over the script"},
      {"end.png", "wait 1000\nshot ./script.txt\nkey Esc\n", true, 125,
       "script line 3: shot ./script.txt would write over the script"},
      {"end.png", "wait 1000\nshot script.png\nkey Esc\n", true, 0,
       "headless: shot script.png: its text script.txt would write over the script; not taken"},
      {"end.png", "wait 6000\nshot script.png\n" + std::string(kQuit), false, 0, ""},
  };
  for (const auto& c : kCases) {
    Scenario s = c.text ? AdapterMenu(std::string("# the script\n") + c.script) : Scenario{};
    if (!c.text) {
      s.args = {"x"};
      s.script = std::string("# the script\n") + c.script;
    }
    s.env["KOLIBRI_DUMP"] = c.dump;
    RunResult run = RunScenario(s);
    SCOPED_TRACE(std::string(c.dump) + ": " + run.errors);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(Lines(run.errors), *c.error ? 1 : 0);
    EXPECT_NE(run.errors.find(c.error), std::string::npos);
    EXPECT_EQ(ReadText(run.directory + "/script.txt"), s.script);
    EXPECT_EQ(fs::exists(run.directory + "/script.png"), !c.text);
  }
}

// KOLIBRI_SCRIPT is read as the settings file is: only a regular file, of a bounded size, at once;
// anything else ends the program before it starts with one line that names it.
TEST(Outputs, TheScriptIsOnlyARegularFileOfBoundedSize) {
  char pattern[] = "/tmp/kolibri-script-XXXXXX";
  std::string dir = mkdtemp(pattern);
  ASSERT_TRUE(MakeNonRegular(dir + "/fifo", "fifo"));
  ASSERT_TRUE(MakeNonRegular(dir + "/folder", "directory"));
  std::string big(size_t{4} << 20, '#');
  big += "\n";
  std::ofstream(dir + "/big.txt") << big;
  std::ofstream(dir + "/wraps.txt") << "wait 18446744073709551615\n";
  const struct {
    std::string script;
    const char* reason;
  } kCases[] = {
      {"/dev/zero", "a character device, not a regular file"},
      {dir + "/fifo", "a FIFO, not a regular file"},
      {dir + "/folder", "a directory, not a regular file"},
      {dir + "/missing.txt", "cannot open (No such file or directory)"},
      {dir + "/big.txt", "4194305 bytes, more than the 4194304"},
      {dir + "/wraps.txt", "script line 1: wait MS"},
  };
  for (const auto& c : kCases) {
    Scenario s;
    s.env = {{"KOLIBRI_SCRIPT", c.script}};
    RunResult run = RunScenario(s);
    SCOPED_TRACE(c.script + ": " + run.errors);
    EXPECT_EQ(run.exitCode, 125);
    EXPECT_EQ(Lines(run.errors), 1);
    EXPECT_NE(run.errors.find(c.reason), std::string::npos);
    if (c.script.find("wraps") == std::string::npos) {
      EXPECT_EQ(run.errors.rfind("kolibrimag: KOLIBRI_SCRIPT " + c.script + ": ", 0), 0u);
    }
    EXPECT_TRUE(run.trace.empty());
  }
  fs::remove_all(dir);
}

// The adapter choice on a full disk: the program ends with the run-time error of a failed
// write, named with its cause, and "km.cfg" is not left empty; with room again the menu comes
// back and the choice is kept.
TEST(Outputs, AFullDiskAtTheAdapterChoiceLeavesNoEmptyConfiguration) {
  FullDisk disk;
  if (!disk.ok()) GTEST_SKIP() << "this system refuses the test's mount of a small tmpfs";
  Scenario s = AdapterMenu("wait 1500\nkey o\n");
  s.env["KOLIBRI_DATA"] = disk.path();
  RunResult full = RunScenario(s);
  EXPECT_EQ(full.exitCode, 101) << full.errors;
  EXPECT_EQ(full.errors,
            "kolibrimag: run-time error 101: cannot write \"km.cfg\" (No space left on device)\n");
  EXPECT_FALSE(fs::exists(disk.path() + "/km.cfg"));
  EXPECT_FALSE(fs::exists(disk.path() + "/km.cfg.part"));

  disk.Free();
  s.script = "wait 1500\nkey o\nwait 3000\n" + std::string(kQuit);
  RunResult room = RunScenario(s);
  EXPECT_GE(room.Find("create km.cfg"), 0);
  EXPECT_EQ(ReadText(disk.path() + "/km.cfg"), "o\r\n");
}

// Process state from /proc: 0 when the process is gone (or a zombie nobody has reaped yet).
char ProcessState(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return 0;
  char state = stat[close + 2];
  return state == 'Z' || state == 'X' ? 0 : state;
}

// A companion ends with its shell however the shell ends: here the shell is killed (as the
// out-of-memory killer or a crash ends it) while the companion runs.
TEST(Outputs, ACompanionEndsWhenItsShellIsKilled) {
  Scenario s;
  s.name = "outputs/companion-killed";
  s.args = {"x"};
  s.script = std::string(kMenuUp) + "move 400 40\npress left\nwait 300\nrelease left\nwait 100\n";
  s.files = {{"durudare.v6",
              "#!/bin/sh\necho $$ > companion.pid.part\n"
              "mv companion.pid.part companion.pid\nexec sleep 600\n"}};
  std::string pidFile = std::string(KOLIBRI_SHOTS_DIR) + "/" + s.name + "/companion.pid";
  int companion = 0;
  s.whileRunning = [&](int shell) {
    bool started = Eventually([&] { return fs::exists(pidFile); }, 60);
    if (started) companion = std::stoi(ReadText(pidFile));
    kill(shell, SIGKILL);
  };
  RunResult run = RunScenario(s);
  ASSERT_GT(companion, 0) << "the companion did not start: " << run.errors;
  EXPECT_EQ(run.exitCode, 128 + SIGKILL);
  EXPECT_TRUE(Eventually([&] { return ProcessState(companion) == 0; }, 30))
      << "the companion " << companion << " runs on";
  if (ProcessState(companion) != 0) kill(companion, SIGKILL);
}

// The dumps are palette pictures with the DAC as their palette; a test reads one as it reads an
// RGB picture of the same screen, in graphics and in text mode.
TEST(Outputs, DumpsArePalettePicturesReadAsTheirRgbForm) {
  Scenario graphics;
  graphics.args = {"x"};
  graphics.script = std::string(kMenuUp) + "shot menu.png\n" + kQuit;
  RunResult menu = RunScenario(graphics);
  RunResult text = RunScenario(AdapterMenu(kShotThenQuit));
  for (const std::string& path : {menu.directory + "/menu.png", text.directory + "/menu.png"}) {
    SCOPED_TRACE(path);
    pngio::Image indexed;
    pngio::RgbImage rgb;
    bool truecolour = true;
    ASSERT_EQ(pngio::ReadPng(path, &indexed, &rgb, &truecolour), "");
    EXPECT_FALSE(truecolour);
    EXPECT_EQ(indexed.palette.size(), 256u);
    Dump dump = LoadDump(path);
    ASSERT_TRUE(dump.ok);
    std::string rgbPath = path + ".rgb.png";
    ASSERT_EQ(pngio::WriteRgbPng(rgbPath, dump.image), "");
    Dump same = LoadDump(rgbPath);
    ASSERT_TRUE(same.ok);
    EXPECT_EQ(same.image.width, dump.image.width);
    EXPECT_EQ(same.image.rgb, dump.image.rgb);
    // And the colours are the DAC's: the indices through the palette.
    for (size_t i = 0; i < indexed.pixels.size(); i += 997) {
      const auto& c = indexed.palette[indexed.pixels[i]];
      uint32_t expected = uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
      ASSERT_EQ(dump.At(static_cast<int>(i % indexed.width), static_cast<int>(i / indexed.width)),
                expected);
    }
  }
}

}  // namespace
