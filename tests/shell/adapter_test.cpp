#include "shell/adapter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/chipset.h"
#include "host/core/render.h"
#include "platform/crt.h"
#include "platform/video.h"
#include "shell/shell.h"
#include "tests/support/machine.h"

namespace {

constexpr char kScrollText[] = " Kolibrimag lemezmagazin      ";

// The screen's 25 rows as UTF-8, trailing blanks dropped.
std::vector<std::string> ScreenRows() {
  std::istringstream in(TextScreenAsUtf8());
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

uint8_t Attribute(int column, int row) {
  return TextBuffer[(row - 1) * 160 + (column - 1) * 2 + 1];
}

// Columns 10-70 of row 25: a 61-character stretch of the title text running round.
bool ScrollerShowsTheTitle() {
  std::string window;
  for (int c = 10; c <= 70; ++c) window += static_cast<char>(TextBuffer[24 * 160 + (c - 1) * 2]);
  std::string text;
  for (int i = 0; i < 4; ++i) text += kScrollText;
  return text.find(window) != std::string::npos;
}

TEST(ChipsetKeys, KeyTable) {
  TestMachine machine;
  const struct {
    char lower, upper;
    uint16_t number;
  } kListed[] = {
      {'1', '1', 1},  {'2', '2', 2},  {'3', '3', 3},  {'4', '4', 4},  {'5', '5', 5},
      {'6', '6', 6},  {'7', '7', 7},  {'8', '8', 8},  {'9', '9', 9},  {'a', 'A', 10},
      {'b', 'B', 11}, {'c', 'C', 12}, {'d', 'D', 13}, {'e', 'E', 14}, {'f', 'F', 15},
      {'g', 'G', 16}, {'h', 'H', 17}, {'i', 'I', 18}, {'j', 'J', 19}, {'k', 'K', 20},
      {'l', 'L', 21}, {'m', 'M', 22}, {'n', 'N', 23}, {'o', 'O', 24}, {'p', 'P', 25},
      {'q', 'Q', 26}, {'v', 'V', 0},
  };
  for (const auto& k : kListed) {
    for (char key : {k.lower, k.upper}) {
      ChipsetNumber = 99;
      ChipsetKey = static_cast<uint8_t>(key);
      EXPECT_EQ(ExitCodeOf([] { ChipsetFromKey(); }), -1) << key;
      EXPECT_EQ(ChipsetNumber, k.number) << key;
    }
  }
  // Esc, 0, R-U, W-Z, the 0 of an extended key, end of file, and the neighbours of the ranges.
  const uint8_t kUnlisted[] = {27,  '0', 'r', 's', 't', 'u', 'w', 'x',  'y',  'z',  'R',
                               'S', 'T', 'U', 'W', 'X', 'Y', 'Z', 0,    0x1A, '/',  ':',
                               '@', '[', '`', '{', ' ', 13,  10,  0x82, 0xA0, 0xE1, 0xC1};
  for (uint8_t key : kUnlisted) {
    ChipsetNumber = 99;
    ChipsetKey = key;
    EXPECT_EQ(ExitCodeOf([] { ChipsetFromKey(); }), 0) << int(key);
    EXPECT_EQ(ChipsetNumber, 99) << int(key);
  }
  ChipsetNumber = 0;
}

// One start of the shell's adapter selection in a directory that holds `config`.
struct Start {
  int exitCode;
  uint16_t chipset;
  bool configExists;
  std::string config;
  std::string trace;
  DisplayKind display;
  uint16_t mode;
};

struct StartCase {
  bool vesa = false;
  int card = 0;
  const char* config = nullptr;  // "km.cfg" before the start, nullptr for none
  bool configIsDirectory = false;
  std::string script = "";
};

Start RunStart(const StartCase& c) {
  TestMachineOptions options;
  options.settings.vesa = c.vesa;
  options.settings.svga = c.card;
  options.settings.tracePath = "trace.txt";
  options.script = c.script;
  TestMachine machine(options);
  if (c.config) machine.WriteFile("km.cfg", c.config);
  if (c.configIsDirectory) mkdir((machine.directory() + "/km.cfg").c_str(), 0755);
  ChipsetNumber = 99;
  Start s;
  s.exitCode = ExitCodeOf([] { StartGraphics(); });
  s.chipset = ChipsetNumber;
  std::string path = machine.directory() + "/km.cfg";
  s.configExists = std::filesystem::is_regular_file(path);
  s.config = machine.ReadFile("km.cfg");
  s.trace = machine.ReadFile("trace.txt");
  s.display = Display.kind;
  s.mode = Display.mode;
  ChipsetNumber = 0;
  return s;
}

TEST(AdapterStart, VesaBiosLeavesTheConfigurationAlone) {
  Start s = RunStart({.vesa = true, .card = 14, .config = "e\r\n"});
  EXPECT_EQ(s.exitCode, -1);
  EXPECT_EQ(s.chipset, 0);
  EXPECT_EQ(s.config, "e\r\n");
  EXPECT_EQ(s.trace.find("km.cfg"), std::string::npos) << s.trace;
  EXPECT_EQ(s.mode, 0x101);
}

TEST(AdapterStart, MenuChoiceIsStoredAndReadBack) {
  const struct {
    const char* key;
    const char* stored;
  } kCases[] = {{"e", "e\r\n"}, {"E", "E\r\n"}};
  for (const auto& c : kCases) {
    Start s = RunStart({.card = 14, .script = std::string("wait 300\nkey ") + c.key});
    EXPECT_EQ(s.exitCode, -1) << c.key;
    EXPECT_EQ(s.chipset, 14);
    EXPECT_EQ(s.config, c.stored);
    // Created, then opened again and read back at once.
    size_t created = s.trace.find("create km.cfg");
    ASSERT_NE(created, std::string::npos) << s.trace;
    EXPECT_NE(s.trace.find("open km.cfg ok", created), std::string::npos);
    EXPECT_EQ(s.display, DisplayKind::Graphics);
    EXPECT_EQ(s.mode, 0x5F);  // the NCR card's own mode
  }
}

TEST(AdapterStart, StoredChoiceSkipsTheMenuOnTheNextStart) {
  TestMachineOptions options;
  options.settings.vesa = false;
  options.settings.svga = 14;
  options.script = "wait 300\nkey e";
  TestMachine machine(options);
  ASSERT_EQ(ExitCodeOf([] { StartGraphics(); }), -1);
  SetTextMode();
  ChipsetNumber = 99;
  // No key is left: a menu would wait until the host's time runs out.
  EXPECT_EQ(ExitCodeOf([] { StartGraphics(); }), -1);
  EXPECT_EQ(ChipsetNumber, 14);
  EXPECT_EQ(machine.ReadFile("km.cfg"), "e\r\n");
  ChipsetNumber = 0;
}

TEST(AdapterStart, UnlistedKeyEndsWithoutAFile) {
  for (const char* key : {"Esc", "0", "R", "Up"}) {
    Start s = RunStart({.script = std::string("wait 300\nkey ") + key});
    EXPECT_EQ(s.exitCode, 0) << key;
    EXPECT_FALSE(s.configExists) << key;
    EXPECT_EQ(s.display, DisplayKind::Text) << key;
  }
}

TEST(AdapterStart, ConfigurationFileCases) {
  const struct {
    const char* what;
    StartCase start;
    int exitCode;
    uint16_t chipset;
  } kCases[] = {
      // "v" without a VESA BIOS: the VESA mode is tried anyway and does nothing here.
      {"v", {.config = "v\r\n"}, -1, 0},
      {"V on an S3 card, whose BIOS knows mode 101h", {.card = 20, .config = "V\r\n"}, -1, 0},
      {"only the first character counts", {.card = 20, .config = "kxyz\r\nq\r\n"}, -1, 20},
      {"no line end", {.card = 24, .config = "o"}, -1, 24},
      {"empty file", {.config = ""}, 0, 99},
      {"unlisted first character", {.config = "x\r\n"}, 0, 99},
      {"a directory of that name cannot be created",
       {.configIsDirectory = true, .script = "wait 300\nkey e"},
       5,
       14},
  };
  for (const auto& c : kCases) {
    Start s = RunStart(c.start);
    EXPECT_EQ(s.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(s.chipset, c.chipset) << c.what;
    EXPECT_EQ(s.trace.find("create km.cfg") != std::string::npos, c.start.configIsDirectory)
        << c.what;
  }
  Start v = RunStart({.config = "v\r\n"});
  EXPECT_EQ(v.display, DisplayKind::Text);
  Start s3 = RunStart({.card = 20, .config = "v\r\n"});
  EXPECT_EQ(s3.mode, 0x101);
}

TEST(AdapterStart, NoMouseDriverEndsWithItsMessage) {
  TestMachineOptions options;
  options.settings.vesa = false;
  options.settings.mouse = false;
  options.settings.tracePath = "trace.txt";
  TestMachine machine(options);
  machine.WriteFile("km.cfg", "o\r\n");
  EXPECT_EQ(ExitCodeOf([] { StartGraphics(); }), 2);
  EXPECT_EQ(Display.kind, DisplayKind::Text);
  std::vector<std::string> rows = ScreenRows();
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[1], "Az egérmeghajtó nincs installálva !");
  EXPECT_EQ(Display.cursorRow, 2);
  std::string trace = machine.ReadFile("trace.txt");
  size_t graphics = trace.find("mode 2e");
  ASSERT_NE(graphics, std::string::npos) << trace;  // the graphics mode was set once
  EXPECT_NE(trace.find("mode 3", graphics), std::string::npos);
  ChipsetNumber = 0;
}

const char* const kMenu[] = {
    "    Nem találtam VESA meghajtót, milyen videókártyád van ?",
    "",
    "     1. Acumos AVGA2, AVGA3               N. Tseng Labs ET 3000",
    "     2. Ahead A                           O. Tseng Labs ET 4000",
    "     3. Ahead B                           P. Video 7",
    "     4. ATI Technologies                  Q. Video 7 version 5",
    "     5. Avance Logic AL2101",
    "     6. Chips & Tech. 82c452",
    "     7. Chips & Tech. 82c453, 82c450, F655x0",
    "     8. Cirrus CL-GD5422",
    "     9. Compaq QVison/AVGA chips",
    "     A. Diamond SpeedStar 24x",
    "     B. Everex",
    "     C. Genoa Systems GVGA                V. mégiscsak VESA",
    "     D. MXIC 86010",
    "     E. NCR 77c22",
    "     F. OAK OTI-067/077",
    "     G. Paradise WD chip",
    "     H. Paradise PVGA1A",
    "     I. Primus 2000",
    "     J. Realtek RTG 3105/3106",
    "     K. S3",
    "     L. STB",
    "     M. Trident 8900/9000                 ESC.    QUiT",
};

// Where the build keeps its screen dumps: "shots" beside the test programs' folder.
std::string ShotsDirectory() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  self[n] = 0;
  std::filesystem::path dir = std::filesystem::path(self).parent_path().parent_path() / "shots";
  std::filesystem::create_directories(dir);
  return dir.string();
}

TEST(ChipsetMenuScreen, ListColoursAndScroller) {
  std::string shot = ShotsDirectory() + "/chipset-menu.png";
  TestMachineOptions options;
  // A key typed before the menu is dropped; the one pressed while the scroller runs is read.
  options.script = "key x\nwait 1000\nshot " + shot + "\nkey 5";
  TestMachine machine(options);
  ChipsetMenu();
  EXPECT_EQ(ChipsetKey, '5');
  EXPECT_FALSE(Display.cursorVisible);
  std::vector<std::string> rows = ScreenRows();
  for (int r = 0; r < 24; ++r) EXPECT_EQ(rows[r], kMenu[r]) << "row " << r + 1;
  EXPECT_EQ(Attribute(5, 1), 0x03);
  EXPECT_EQ(Attribute(10, 3), 0x0F);
  EXPECT_EQ(Attribute(10, 24), 0x0F);
  EXPECT_EQ(Display.cursorRow, 24);
  EXPECT_EQ(Display.cursorColumn, 0);
  // The scroller: columns 10-70 of row 25 in white on blue, the rest of the row untouched.
  EXPECT_TRUE(ScrollerShowsTheTitle());
  for (int c = 10; c <= 70; ++c) EXPECT_EQ(Attribute(c, 25), 0x1F) << c;
  for (int c : {1, 9, 71, 80}) {
    EXPECT_EQ(TextBuffer[24 * 160 + (c - 1) * 2], ' ') << c;
    EXPECT_EQ(Attribute(c, 25), 0x0F) << c;  // scrolled in in the list's colours
  }
  EXPECT_NE(rows[24].find("Kolibrimag"), std::string::npos) << rows[24];
  // The dump beside the picture holds the same text.
  std::ifstream in(shot.substr(0, shot.size() - 4) + ".txt");
  std::string dumped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(dumped.substr(0, dumped.find('\n')), kMenu[0]);
}

TEST(ChipsetMenuScreen, OnlyTheForegroundChanges) {
  TestMachineOptions options;
  options.script = "wait 100\nkey Esc";
  TestMachine machine(options);
  TextAttr = 0x17;  // light grey on blue, as found on the screen
  ChipsetMenu();
  EXPECT_EQ(Attribute(5, 1), 0x13);
  EXPECT_EQ(Attribute(6, 3), 0x1F);
}

TEST(ChipsetMenuScreen, TitleEntersAtColumn70AndLeavesTheKey) {
  TestMachineOptions options;
  options.script = "wait 200\nkey Esc";
  TestMachine machine(options);
  TitleScroller();
  // The cells written so far carry 1Fh; the text came in at column 70 and moved left.
  int written = 0;
  while (written < 61 && Attribute(70 - written, 25) == 0x1F) ++written;
  ASSERT_GT(written, 5);
  ASSERT_LT(written, 30);
  std::string shown;
  for (int c = 70 - written + 1; c <= 70; ++c)
    shown += static_cast<char>(TextBuffer[24 * 160 + (c - 1) * 2]);
  EXPECT_EQ(shown, std::string(kScrollText).substr(0, written));
  for (int c : {1, 9, 71, 80}) EXPECT_EQ(Attribute(c, 25), 0x07) << c;
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 27);
}

}  // namespace
