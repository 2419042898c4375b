#include "cdaudio/korong.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp852.h"
#include "host/core/render.h"
#include "platform/crt.h"
#include "platform/intr.h"
#include "platform/video.h"
#include "tests/cdaudio/module.h"
#include "tests/support/cddrive.h"
#include "tests/support/machine.h"

namespace {

// A disc of tracks with these lengths in frames, the first at 00:02.00.
void LoadLengths(FakeDrive* drive, const std::vector<uint32_t>& lengths, uint8_t first = 1) {
  drive->disc = CdDiscInfo{};
  drive->disc.first = first;
  uint32_t at = Msf(0, 2, 0);
  uint8_t t = first;
  for (uint32_t n : lengths) {
    drive->disc.tracks[t++].start = at;
    at += n;
  }
  drive->disc.last = static_cast<uint8_t>(t - 1);
  drive->disc.leadOut = at;
  drive->hasDisc = true;
}

// The listing disc: 12 tracks, track 7 04:33.12, the others 03:00.00; track 2 is data.
void TwelveTracks(FakeDrive* drive) {
  std::vector<uint32_t> lengths(12, Msf(3, 0, 0));
  lengths[6] = Msf(4, 33, 12);
  LoadLengths(drive, lengths);
  drive->disc.tracks[2].control = 0x41;
}

struct KorongRun {
  int code = -1;
  std::vector<std::string> rows;  // 1-25, UTF-8, trailing blanks cut
  uint8_t cells[kTextColumns * kTextRows * 2];
  std::vector<std::string> cd;  // the CD requests of the trace
  std::vector<uint64_t> cdAt;   // and their virtual milliseconds
  int x = 0, y = 0;             // the cursor at the end
  uint8_t Attr(int column, int row) const { return cells[((row - 1) * 80 + column - 1) * 2 + 1]; }
  // The text at a row from a column on.
  std::string At(int column, int row) const;
  // Columns 1-36, left of the track list, without trailing blanks.
  std::string Left(int row) const;
};

std::string KorongRun::Left(int row) const {
  std::string all = rows[row], right = At(37, row);
  std::string left = all.substr(0, all.size() - right.size());
  while (!left.empty() && left.back() == ' ') left.pop_back();
  return left;
}

std::string KorongRun::At(int column, int row) const {
  const std::string& line = rows[row];
  // Columns count characters, not UTF-8 bytes.
  size_t i = 0;
  for (int c = 1; c < column && i < line.size(); ++c) {
    i += 1;
    while (i < line.size() && (static_cast<uint8_t>(line[i]) & 0xC0) == 0x80) ++i;
  }
  return line.substr(i);
}

KorongRun RunKorong(FakeDrive* drive, const std::string& script, uint16_t version = 0x0217,
                    void (*before)() = nullptr) {
  TestMachineOptions options;
  options.script = script;
  options.drive = drive;
  options.settings.tracePath = "trace.txt";
  options.settings.mscdexVersion = version;
  TestMachine machine(options);
  ZeroModule();
  TotalTime = 0;
  if (before) before();
  KorongRun run;
  run.code = ExitCodeOf(Korong);
  run.x = WhereX();
  run.y = WhereY();
  std::memcpy(run.cells, TextBuffer, sizeof run.cells);
  std::istringstream text(TextScreenAsUtf8());
  run.rows.push_back("");
  for (std::string line; std::getline(text, line);) run.rows.push_back(line);
  std::istringstream trace(machine.ReadFile("trace.txt"));
  for (std::string line; std::getline(trace, line);) {
    size_t space = line.find(' ');
    if (line.compare(space + 1, 3, "cd ") != 0) continue;
    run.cd.push_back(line.substr(space + 1));
    run.cdAt.push_back(std::stoull(line.substr(2, space - 2)));
  }
  return run;
}

std::string Answer(const std::string& text) {
  return (text.empty() ? "" : "type " + text + "\n") + "key Enter\n";
}

TEST(Korong, Answers) {
  const struct {
    const char* what;
    std::string script;
    int code;
    const char* row6;
    const char* row7;
    int track;  // played from, 0 for none
  } cases[] = {
      {"0 stops", Answer("0"), 0, "A lejátszás megállítása.", "", 0},
      {"a blank before 0", Answer(" 0"), 4, "Hiba ->", "Nem létező track-szám !", 0},
      {"two zeros", Answer("00"), 4, "Hiba ->", "Nem létező track-szám !", 0},
      {"hexadecimal", Answer("$0A"), 0, "A játszandó szám: 10.", "", 10},
      {"hexadecimal, small letters", Answer("$0a"), 0, "A játszandó szám: 10.", "", 10},
      {"a digit and a letter", Answer("3x"), 2, "Hiba ->", "Pontatlan a track-szám megadása !", 0},
      {"an empty line", Answer(""), 2, "Hiba ->", "Pontatlan a track-szám megadása !", 0},
      {"a blank after", Answer("3 "), 2, "Hiba ->", "Pontatlan a track-szám megadása !", 0},
      {"a lone dollar", Answer("$"), 2, "Hiba ->", "Pontatlan a track-szám megadása !", 0},
      {"beyond 32 bits", Answer("2147483648"), 2, "Hiba ->", "Pontatlan a track-szám megadása !",
       0},
      {"low 8 bits", Answer("261"), 0, "A játszandó szám: 5.", "", 5},
      {"negative, low 8 bits", Answer("-251"), 0, "A játszandó szám: 5.", "", 5},
      {"blanks and a sign before", Answer("  +7"), 0, "A játszandó szám: 7.", "", 7},
      {"above the last track", Answer("13"), 4, "Hiba ->", "Nem létező track-szám !", 0},
      {"a data track", Answer("2"), 5, "Hiba ->", "A megadott track adat-track !", 0},
      {"a track that plays", Answer("3"), 0, "A játszandó szám: 3.", "", 3},
      {"Backspace", "type 9\nkey Backspace\ntype 4\nkey Enter\n", 0, "A játszandó szám: 4.", "", 4},
      {"Esc clears the line", "type 77\nkey Esc\ntype 6\nkey Enter\n", 0, "A játszandó szám: 6.",
       "", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDrive drive;
    TwelveTracks(&drive);
    KorongRun run = RunKorong(&drive, c.script);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.Left(6), c.row6);
    EXPECT_EQ(run.Left(7), c.row7);
    EXPECT_EQ(run.x, 1);
    EXPECT_EQ(run.y, 23);
    if (c.row7[0]) {
      EXPECT_EQ(run.Attr(1, 6), 0x04);  // red "Hiba ->"
      EXPECT_EQ(run.Attr(1, 7), 0x82);  // the message blinks in green
    }
    if (c.track) {
      uint32_t start = drive.disc.tracks[c.track].start;
      char play[64];
      std::snprintf(play, sizeof play, "cd play %02u:%02u.%02u %u 0300", start / 4500,
                    start / 75 % 60, start % 75, drive.disc.leadOut - start);
      ASSERT_GE(run.cd.size(), 2u);
      EXPECT_EQ(run.cd[run.cd.size() - 2], "cd stop 0100");
      EXPECT_EQ(run.cd.back(), play);
      EXPECT_EQ(drive.playCount, drive.disc.leadOut - start);
    } else {
      EXPECT_EQ(drive.plays, 0);
    }
    EXPECT_EQ(drive.stops, c.code == 0 ? 1 : 0);
  }
}

TEST(Korong, ADriveThatTurnsUnreadableAfterTheAnswer) {
  FakeDrive drive;
  TwelveTracks(&drive);
  drive.ejectAt = 1000000;
  KorongRun run = RunKorong(&drive, "wait 2000\n" + Answer("3"));
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.Left(7), "A meghajtó nem olvasható !");
  EXPECT_EQ(run.cd.back(), "cd info 10 8102");
}

TEST(Korong, TheListingOfTwelveTracks) {
  FakeDrive drive;
  TwelveTracks(&drive);
  KorongRun run = RunKorong(&drive, Answer("0"));
  EXPECT_EQ(run.rows[1],
            "      Korong  v1.21  a  Kolibrimag részére                 (C) Bitpók, 1997.");
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(run.Attr(c, 1), 0x20) << c;  // black on green
  EXPECT_EQ(run.At(60, 1), "(C) Bitpók, 1997.");
  EXPECT_EQ(run.Left(4), "Melyik számtól játszam : 0");
  EXPECT_EQ(run.At(37, 3), "01: 03:00.00  Zene");
  EXPECT_EQ(run.At(37, 4), "02: 03:00.00  Adat");
  EXPECT_EQ(run.At(37, 9), "07: 04:33.12  Zene");
  EXPECT_EQ(run.At(37, 14), "12: 03:00.00  Zene");
  EXPECT_EQ(run.Left(15), "");
  EXPECT_EQ(run.Left(16), "CD-ROM meghajtó :  D:");
  EXPECT_EQ(run.Left(18), "MSCDEX verzió :  2.23");
  EXPECT_EQ(run.Left(20), "A teljes játékidő : 38 perc.");
  EXPECT_EQ(TotalTime, 225312);
  EXPECT_EQ(run.Attr(1, 16), 0x02);
  EXPECT_EQ(run.Attr(37, 9), 0x02);
  EXPECT_EQ(run.cd.front(), "cd info 10 0100");
  EXPECT_EQ(run.cd[1], "cd info 11 1 0100");
  EXPECT_EQ(run.cd[12], "cd info 11 12 0100");
}

TEST(Korong, TwoColumnsAndADiscFromTrackThree) {
  {
    FakeDrive drive;
    LoadLengths(&drive, std::vector<uint32_t>(23, Msf(1, 0, 0)));
    KorongRun run = RunKorong(&drive, Answer("0"));
    EXPECT_EQ(run.At(37, 23).substr(0, 18), "21: 01:00.00  Zene");
    EXPECT_EQ(run.At(59, 3), "22: 01:00.00  Zene");
    EXPECT_EQ(run.At(59, 4), "23: 01:00.00  Zene");
    EXPECT_EQ(run.Left(20), "A teljes játékidő : 23 perc.");
  }
  {
    // Tracks beyond 44 have no row: the screen stays whole, their time counts.
    FakeDrive drive;
    LoadLengths(&drive, std::vector<uint32_t>(50, Msf(1, 0, 0)));
    KorongRun run = RunKorong(&drive, Answer("0"));
    EXPECT_EQ(run.rows[1],
              "      Korong  v1.21  a  Kolibrimag részére                 (C) Bitpók, 1997.");
    EXPECT_EQ(run.At(59, 25), "44: 01:00.00  Zene");
    EXPECT_EQ(run.Left(20), "A teljes játékidő : 50 perc.");
  }
  {
    FakeDrive drive;
    LoadLengths(&drive, {Msf(2, 10, 5), Msf(0, 30, 0)}, 3);
    KorongRun run = RunKorong(&drive, Answer("3"));
    EXPECT_EQ(run.At(37, 3), "");
    EXPECT_EQ(run.At(37, 4), "");
    EXPECT_EQ(run.At(37, 5), "03: 02:10.05  Zene");
    EXPECT_EQ(run.At(37, 6).substr(0, 18), "04: 00:30.00  Zene");
    // 2:10.05 and 0:30.00 make 13000 + 5 + 3000 hundredths: 2.67 minutes, shown as 3.
    EXPECT_EQ(run.Left(20), "A teljes játékidő : 3 perc.");
    EXPECT_EQ(run.code, 0);
  }
}

TEST(Korong, NoExtensionAndAnOldOne) {
  {
    KorongRun run = RunKorong(nullptr, "key x\n");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.Left(16), "CD-ROM meghajtó :  Nincs !");
    EXPECT_EQ(run.Left(18), "");
    EXPECT_EQ(run.x, 1);
    EXPECT_EQ(run.y, 23);
    EXPECT_TRUE(run.cd.empty());
  }
  {
    FakeDrive drive;
    TwelveTracks(&drive);
    KorongRun run = RunKorong(&drive, Answer("0"), 0x0102);
    EXPECT_EQ(run.Left(18), "MSCDEX verzió : 2.0 alatti.");
  }
}

TEST(Korong, StartsInTextModeFromAGraphicsMode) {
  FakeDrive drive;
  TwelveTracks(&drive);
  KorongRun run = RunKorong(&drive, Answer("0"), 0x0217, [] {
    RegisterBlock r;
    r.ax = 0x0013;
    Intr(0x10, r);
  });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(Display.kind, DisplayKind::Text);
  EXPECT_EQ(run.Left(16), "CD-ROM meghajtó :  D:");
}

// What the screen shows while the player waits for a disc.
KorongRun* waiting = nullptr;
void KeepWaitScreen() {
  if (waiting && waiting->rows.empty()) {
    std::memcpy(waiting->cells, TextBuffer, sizeof waiting->cells);
    std::istringstream text(TextScreenAsUtf8());
    waiting->rows.push_back("");
    for (std::string line; std::getline(text, line);) waiting->rows.push_back(line);
  }
}

TEST(Korong, TheDiscWaitEndsWhenADiscGoesIn) {
  FakeDrive drive;
  TwelveTracks(&drive);
  drive.hasDisc = false;
  drive.insertAt = 2000000;
  KorongRun during;
  int queries = 0;
  drive.onDisc = [&] {
    // The second query is the wait's first: the texts stand by then.
    if (++queries == 2) {
      waiting = &during;
      KeepWaitScreen();
      waiting = nullptr;
    }
  };
  KorongRun run = RunKorong(&drive, "wait 3000\n" + Answer("0"));
  ASSERT_EQ(during.rows.size(), 26u);
  EXPECT_EQ(during.rows[12],
            "Hiba -> Nincs lemez a meghajtóban ! Helyezzen be egyet és folytatjuk !");
  EXPECT_EQ(during.At(37, 13), "Vagy nyomjon <ESC>-et és kilépünk !");
  for (int c = 1; c <= 8; ++c) EXPECT_EQ(during.Attr(c, 12), 0x84) << c;
  EXPECT_EQ(during.Attr(9, 12), 0x04);
  EXPECT_EQ(during.Attr(37, 13), 0x04);
  EXPECT_EQ(during.Left(16), "CD-ROM meghajtó :  D:");

  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.cd.front(), "cd info 10 8102");
  EXPECT_GE(run.cdAt[run.cd.size() - 14], 2000u);  // the first track info after the insertion
  // Rows 12 and 13 are gone: the drive line stands at row 14 and the version at row 16.
  EXPECT_EQ(run.Left(12), "");
  EXPECT_EQ(run.Left(14), "CD-ROM meghajtó :  D:");
  EXPECT_EQ(run.Left(16), "MSCDEX verzió :  2.23");
  EXPECT_EQ(run.Attr(1, 25), 0x07);
  EXPECT_EQ(run.At(37, 9), "07: 04:33.12  Zene");
  EXPECT_EQ(run.Left(20), "A teljes játékidő : 38 perc.");
}

TEST(Korong, AKeyEndsTheDiscWait) {
  FakeDrive drive;
  drive.hasDisc = false;
  KorongRun run = RunKorong(&drive, "wait 1500\nkey q\n");
  EXPECT_EQ(run.code, 6);
  EXPECT_EQ(run.x, 1);
  EXPECT_EQ(run.y, 23);
  EXPECT_EQ(run.Left(12), "");
  EXPECT_EQ(run.Left(14), "CD-ROM meghajtó :  D:");
  // The loop polled for the whole wait, each request taking the drive's time.
  EXPECT_GT(run.cd.size(), 20u);
  EXPECT_LT(run.cd.size(), 600u);
}

TEST(Korong, BusyIsNotAMissingDiscButTheWaitWaitsForReady) {
  {
    // Audio plays: the first answer is 0300h and the listing comes at once.
    FakeDrive drive;
    TwelveTracks(&drive);
    drive.playingUntil = kNever;
    KorongRun run = RunKorong(&drive, Answer("0"));
    EXPECT_EQ(run.cd.front(), "cd info 10 0300");
    EXPECT_EQ(run.cd[1], "cd info 11 1 0300");
    EXPECT_EQ(run.Left(12), "");
    EXPECT_EQ(run.Left(16), "CD-ROM meghajtó :  D:");
    EXPECT_EQ(run.code, 0);
  }
  {
    // A disc that comes in playing keeps the wait going until the play has ended.
    FakeDrive drive;
    TwelveTracks(&drive);
    drive.hasDisc = false;
    drive.insertAt = 1000000;
    drive.playingUntil = 4000000;
    KorongRun run = RunKorong(&drive, "wait 5000\n" + Answer("0"));
    EXPECT_EQ(run.code, 0);
    int firstTrackInfo = -1;
    for (size_t i = 0; i < run.cd.size() && firstTrackInfo < 0; ++i) {
      if (run.cd[i].rfind("cd info 11", 0) == 0) firstTrackInfo = static_cast<int>(i);
    }
    ASSERT_GT(firstTrackInfo, 0);
    EXPECT_EQ(run.cd[firstTrackInfo - 1], "cd info 10 0100");
    EXPECT_EQ(run.cd[firstTrackInfo - 2], "cd info 10 0300");
    EXPECT_GE(run.cdAt[firstTrackInfo], 4000u);
    EXPECT_EQ(run.Left(14), "CD-ROM meghajtó :  D:");
  }
}

TEST(Korong, CtrlBreakAtTheQuestion) {
  FakeDrive drive;
  TwelveTracks(&drive);
  KorongRun run = RunKorong(&drive, "type 12\nwait 100\nkey Ctrl-Break\n");
  EXPECT_EQ(run.code, 255);
  EXPECT_EQ(run.Left(4), "Melyik számtól játszam : 12^C");
  EXPECT_EQ(run.y, 5);
  EXPECT_EQ(drive.plays + drive.stops, 0);
}

TEST(Korong, TheNumberConversion) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"12", true, 12},
      {"  -12", true, -12},
      {"$7fffffff", true, 0x7FFFFFFF},
      {"-2147483648", true, INT32_MIN},
      {"-$80000000", true, INT32_MIN},
      {"$80000000", false, 0},
      {"", false, 0},
      {"+", false, 0},
      {"1 2", false, 0},
      {"$G", false, 0},
      {"0x10", false, 0},
  };
  for (const auto& c : cases) {
    int32_t value = 0;
    uint16_t result = ConvertNumber(c.text, static_cast<uint32_t>(std::strlen(c.text)), &value);
    EXPECT_EQ(result == 0, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
