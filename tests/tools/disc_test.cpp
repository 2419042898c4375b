// kmtool disc on discs the test makes, on broken sheets, and on the sample issue's disc.
#include <gtest/gtest.h>

#include "tests/cddrive/discs.h"
#include "tests/support/command.h"

namespace {

CommandResult Disc(const std::string& args) {
  return RunCommand(std::string(KOLIBRI_KMTOOL) + " disc " + args);
}

TEST(KmtoolDisc, PrintsTheTableOfContentsAsTheProgramsSeeIt) {
  ScratchDir dir;
  AppendBin(dir / "game.bin", 0, 750, 2352, true);
  AppendBin(dir / "game.bin", 2, 1000);
  AppendBin(dir / "game.bin", 3, 337);
  dir.Write("game.cue",
            "FILE game.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
            "TRACK 02 AUDIO\nINDEX 01 00:10:00\nTRACK 03 AUDIO\nINDEX 01 00:23:25\n");
  const char* table =
      "track  start     length    type   control\n"
      "    1  00:02.00  00:10.00  data   40h\n"
      "    2  00:12.00  00:13.25  audio  00h\n"
      "    3  00:25.25  00:04.37  audio  00h\n"
      "lead-out 00:29.62\n";
  for (const char* how : {"", "--libcdio "}) {
    CommandResult r = Disc(how + dir / "game.cue");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("tracks 1-3, lead-out at 00:29.62"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(table), std::string::npos) << how << r.output;
    EXPECT_NE(r.output.find("audio in all: 00:17.62"), std::string::npos) << r.output;
  }
}

TEST(KmtoolDisc, NamesWhatIsWrongWithTheSheetOrItsFiles) {
  ScratchDir dir;
  AppendBin(dir / "a.bin", 1, 100);
  dir.Write("order.cue", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\n");
  dir.Write("gone.cue", "FILE b.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  dir.Write("short.cue", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  struct Case {
    const char* sheet;
    int status;
    const char* says;
  } cases[] = {
      {"order.cue", 1, "kmtool: order.cue:4: TRACK 3 does not follow TRACK 1"},
      {"gone.cue", 1, "kmtool: gone.cue:1: no file 'b.wav' beside the sheet"},
      {"short.cue", 0, "warning: short.cue:2: TRACK 1 is shorter than 4 seconds"},
      {"missing.cue", 1, "kmtool: missing.cue: cannot open the sheet"},
  };
  for (const Case& c : cases) {
    CommandResult r = Disc(dir / c.sheet);
    EXPECT_EQ(r.status, c.status) << c.sheet;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
}

TEST(KmtoolDisc, NamesDamagedAndShortSoundFilesAndNamesOutsideTheFolder) {
  ScratchDir dir;
  DamagedFlacs(dir);
  std::filesystem::create_directory(dir.path / "sub");
  AppendBin(dir / "a.bin", 1, 400);
  dir.Write("damaged.cue", "FILE damaged.flac FLAC\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  dir.Write("cut.cue", "FILE cut.flac FLAC\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  dir.Write("sub/up.cue", "FILE ../a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  dir.Write("absolute.cue",
            "FILE \"" + dir / "a.bin" + "\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  const struct {
    std::string sheet;
    std::vector<std::string> says;
  } cases[] = {
      {"damaged.cue",
       {"warning: damaged.cue:1: 'damaged.flac' is damaged from 00:0", ", which plays as silence\n",
        "    1  00:02.00  00:20.00  audio"}},
      {"cut.cue",
       {"warning: cut.cue:1: 'cut.flac' ends at 00:0", ", before the 00:20.00 its header gives\n"}},
      {"sub/up.cue", {"warning: up.cue:1: '../a.bin' lies outside the sheet's folder\n"}},
      {"absolute.cue",
       {"warning: absolute.cue:1: '" + dir / "a.bin" + "' lies outside the sheet's folder\n"}},
  };
  for (const auto& c : cases) {
    CommandResult r = Disc(dir / c.sheet);
    EXPECT_EQ(r.status, 0) << c.sheet << r.output;
    for (const std::string& s : c.says) EXPECT_NE(r.output.find(s), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("no problems"), std::string::npos) << r.output;
  }
}

TEST(KmtoolDisc, TheSampleDiscHasNoProblems) {
  std::string sheet = std::string(KOLIBRI_ISSUE_DIR) + "/cd/disc.cue";
  if (!std::filesystem::exists(sheet)) GTEST_SKIP() << "the sample disc is not in the issue";
  CommandResult r = Disc(sheet);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("    1  00:02.00"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("data   40h"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("no problems"), std::string::npos) << r.output;
}

}  // namespace
