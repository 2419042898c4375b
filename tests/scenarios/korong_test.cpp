// The CD player run as the real program on the headless host, alone and from the magazine.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <map>

#include "tests/scenarios/run.h"

namespace {

std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows = {""};
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  rows.resize(26);
  return rows;
}

// The text of a row from a column on (columns count characters, not UTF-8 bytes).
std::string At(const std::string& line, int column) {
  size_t i = 0;
  for (int c = 1; c < column && i < line.size(); ++c) {
    ++i;
    while (i < line.size() && (static_cast<uint8_t>(line[i]) & 0xC0) == 0x80) ++i;
  }
  return line.substr(i);
}

// Columns 1-36, left of the track list, without trailing blanks.
std::string Left(const std::string& line) {
  std::string left = line.substr(0, line.size() - At(line, 37).size());
  while (!left.empty() && left.back() == ' ') left.pop_back();
  return left;
}

// A disc image of the test's own: one BIN of silent raw sectors and its CUE sheet.
struct Track {
  uint32_t frames;
  bool data = false;
};

std::string Msf(uint32_t frames) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / 4500, frames / 75 % 60, frames % 75);
  return text;
}

void AddDisc(Scenario* s, const std::vector<Track>& tracks, int first = 1) {
  std::string cue = "FILE \"disc.bin\" BINARY\r\n";
  uint32_t at = 0;
  int number = first;
  for (const Track& t : tracks) {
    char line[64];
    std::snprintf(line, sizeof line, "  TRACK %02d %s\r\n    INDEX 01 %s\r\n", number++,
                  t.data ? "MODE1/2352" : "AUDIO", Msf(at).c_str());
    cue += line;
    at += t.frames;
  }
  s->files["disc.cue"] = cue;
  s->files["disc.bin"] = std::string(size_t{at} * 2352, '\0');
}

std::vector<std::string> CdRequests(const RunResult& run) {
  std::vector<std::string> cd;
  for (const auto& line : run.trace) {
    if (line.rfind("cd ", 0) == 0) cd.push_back(line);
  }
  return cd;
}

// The player alone, its drive inside the program on the machine's clock.
Scenario Player(const std::string& name, const std::string& script) {
  Scenario s;
  s.name = "korong/" + name;
  s.program = "krg.prg";
  s.script = script;
  s.env = {{"KOLIBRI_CD", "disc.cue"}, {"KOLIBRI_CD_LOCAL", "1"}};
  return s;
}

// Twelve tracks of a second; track 1 is data.
std::vector<Track> TwelveSeconds() {
  std::vector<Track> tracks(12, Track{75});
  tracks[0].data = true;
  return tracks;
}

TEST(KorongProgram, AnswersOnASmallDisc) {
  const struct {
    const char* answer;
    int code;
    const char* row6;
    const char* row7;
    const char* play;  // the last request, when it plays
  } cases[] = {
      {"0", 0, "A lejátszás megállítása.", "", nullptr},
      {" 0", 4, "Hiba ->", "Nem létező track-szám !", nullptr},
      {"00", 4, "Hiba ->", "Nem létező track-szám !", nullptr},
      {"$0A", 0, "A játszandó szám: 10.", "", "cd play 00:11.00 225 0300"},
      {"3x", 2, "Hiba ->", "Pontatlan a track-szám megadása !", nullptr},
      {"", 2, "Hiba ->", "Pontatlan a track-szám megadása !", nullptr},
      {"261", 0, "A játszandó szám: 5.", "", "cd play 00:06.00 600 0300"},
      {"13", 4, "Hiba ->", "Nem létező track-szám !", nullptr},
      {"1", 5, "Hiba ->", "A megadott track adat-track !", nullptr},
      {"3", 0, "A játszandó szám: 3.", "", "cd play 00:04.00 750 0300"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("answer '") + c.answer + "'");
    std::string script = "wait 200\n";
    if (*c.answer) script += std::string("type ") + c.answer + "\n";
    Scenario s = Player("answer-" + std::to_string(n++), script + "key Enter\n");
    AddDisc(&s, TwelveSeconds());
    RunResult run = RunScenario(s);
    EXPECT_EQ(run.exitCode, c.code);
    std::vector<std::string> rows = Rows(ReadText(run.directory + "/end.txt"));
    EXPECT_EQ(Left(rows[6]), c.row6);
    EXPECT_EQ(Left(rows[7]), c.row7);
    std::vector<std::string> cd = CdRequests(run);
    ASSERT_GE(cd.size(), 13u);
    EXPECT_EQ(cd[0], "cd info 10 0100");
    EXPECT_EQ(cd[12], "cd info 11 12 0100");
    if (c.play) {
      EXPECT_EQ(cd[cd.size() - 2], "cd stop 0100");
      EXPECT_EQ(cd.back(), c.play);
    } else if (c.code == 0) {
      EXPECT_EQ(cd.back(), "cd stop 0100");
    }
  }
}

TEST(KorongProgram, ListingsOfDiscsOfItsOwn) {
  {
    Scenario s = Player("listing-23", "wait 200\ntype 0\nkey Enter\n");
    AddDisc(&s, std::vector<Track>(23, Track{75}));
    RunResult run = RunScenario(s);
    std::vector<std::string> rows = Rows(ReadText(run.directory + "/end.txt"));
    EXPECT_EQ(At(rows[3], 37).substr(0, 18), "01: 00:01.00  Zene");
    EXPECT_EQ(At(rows[3], 59), "22: 00:01.00  Zene");
    EXPECT_EQ(At(rows[23], 37), "21: 00:01.00  Zene");
    EXPECT_EQ(Left(rows[20]), "A teljes játékidő : 0 perc.");
  }
  {
    Scenario s = Player("listing-from-3", "wait 200\ntype 0\nkey Enter\n");
    AddDisc(&s, {Track{75, true}, Track{4500}}, 3);
    RunResult run = RunScenario(s);
    std::vector<std::string> rows = Rows(ReadText(run.directory + "/end.txt"));
    EXPECT_EQ(rows[3], "");
    EXPECT_EQ(rows[4], "Melyik számtól játszam : 0");
    EXPECT_EQ(At(rows[5], 37), "03: 00:01.00  Adat");
    EXPECT_EQ(At(rows[6], 37), "04: 01:00.00  Zene");
    EXPECT_EQ(rows[20], "A teljes játékidő : 1 perc.");
  }
}

TEST(KorongProgram, TheDiscWaitEndsWithADiscFromTheScript) {
  Scenario s = Player("disc-wait-insert",
                      "wait 1000\nshot waiting.png\ninsert disc.cue\n"
                      "wait 1000\ntype 0\nkey Enter\n");
  s.env["KOLIBRI_CD"] = "empty";
  AddDisc(&s, TwelveSeconds());
  RunResult run = RunScenario(s);
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> waiting = Rows(ReadText(run.directory + "/waiting.txt"));
  EXPECT_EQ(waiting[12], "Hiba -> Nincs lemez a meghajtóban ! Helyezzen be egyet és folytatjuk !");
  EXPECT_EQ(At(waiting[13], 37), "Vagy nyomjon <ESC>-et és kilépünk !");
  std::vector<std::string> rows = Rows(ReadText(run.directory + "/end.txt"));
  EXPECT_EQ(Left(rows[12]), "");
  EXPECT_EQ(Left(rows[14]), "CD-ROM meghajtó :  D:");
  EXPECT_EQ(Left(rows[16]), "MSCDEX verzió :  2.23");
  EXPECT_EQ(At(rows[4], 37), "02: 00:01.00  Zene");
  std::vector<std::string> cd = CdRequests(run);
  ASSERT_FALSE(cd.empty());
  EXPECT_EQ(cd.front(), "cd info 10 8102");
  EXPECT_EQ(cd.back(), "cd stop 0100");
}

TEST(KorongProgram, AKeyEndsTheDiscWait) {
  Scenario s = Player("disc-wait-key", "wait 1000\nkey q\n");
  s.env["KOLIBRI_CD"] = "empty";
  RunResult run = RunScenario(s);
  EXPECT_EQ(run.exitCode, 6);
  std::vector<std::string> rows = Rows(ReadText(run.directory + "/end.txt"));
  EXPECT_EQ(rows[12], "");
  EXPECT_EQ(rows[14], "CD-ROM meghajtó :  D:");
}

// The drive service plays on after the player that started it; the next player finds it busy.
TEST(KorongProgram, FromTheMagazineTheMusicPlaysOnAndASecondStartStopsIt) {
  char pattern[] = "/tmp/kolibri-korong-XDG-XXXXXX";
  std::string runtime = mkdtemp(pattern);
  // Gone however the test ends.
  struct Removed {
    std::string path;
    ~Removed() { std::filesystem::remove_all(path); }
  } removed{runtime};
  std::string dir = std::string(KOLIBRI_SHOTS_DIR) + "/korong/magazine-plays";
  std::map<std::string, std::string> service = {
      {"XDG_RUNTIME_DIR", runtime},
      {"KOLIBRI_CD", dir + "/disc.cue"},
      {"KOLIBRI_CD_CAPTURE", runtime + "/capture.wav"},
  };
  // Track 3 lasts a minute, longer than the runs below take.
  std::vector<Track> disc = {Track{75}, Track{75}, Track{4500}};

  Scenario s;
  s.name = "korong/magazine-plays";
  s.args = {"x"};
  s.script = std::string(kMenuUp) + "click 380 440\nwait 300\nclick 50 440\nwait 1500\n" +
             "shot back.png\n" + kQuit;
  AddDisc(&s, disc);
  s.files["child-script.txt"] = "wait 300\ntype 3\nkey Enter\nwait 100\n";
  s.env = service;
  s.env["KOLIBRI_CHILD_SCRIPT"] = "child-script.txt";
  s.env["KOLIBRI_CHILD_TRACE"] = "child-trace.txt";
  s.env["KOLIBRI_CHILD_DUMP"] = "child.png";
  RunResult run = RunScenario(s);
  ASSERT_EQ(run.exitCode, 0);
  std::string child = ReadText(run.directory + "/child-trace.txt");
  EXPECT_NE(child.find("cd stop 0100"), std::string::npos) << child;
  EXPECT_NE(child.find("cd play 00:04.00 4500 0300"), std::string::npos) << child;
  EXPECT_NE(child.find("exit 0"), std::string::npos) << child;
  std::vector<std::string> rows = Rows(ReadText(run.directory + "/child.txt"));
  EXPECT_EQ(Left(rows[6]), "A játszandó szám: 3.");
  Dump back = LoadDump(run.directory + "/back.png");
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.At(250, 440), MekColour(IssueFile("alap2.mek"), 250, 440));
  EXPECT_EQ(back.At(380, 440), MekColour(IssueFile("alap2.mek"), 380, 440));

  // The magazine has ended; the music has not. A new start lists the disc at once, busy.
  Scenario again;
  again.name = "korong/second-start";
  again.program = "krg.prg";
  again.script = "wait 200\ntype 0\nkey Enter\n";
  again.env = service;
  // No disc of its own: the drive keeps the one it has.
  RunResult second = RunScenario(again);
  EXPECT_EQ(second.exitCode, 0);
  std::vector<std::string> cd = CdRequests(second);
  ASSERT_GE(cd.size(), 5u);
  EXPECT_EQ(cd[0], "cd info 10 0300");
  EXPECT_EQ(cd[1], "cd info 11 1 0300");
  EXPECT_EQ(cd.back(), "cd stop 0100");
  rows = Rows(ReadText(second.directory + "/end.txt"));
  EXPECT_EQ(Left(rows[6]), "A lejátszás megállítása.");
  EXPECT_EQ(Left(rows[16]), "CD-ROM meghajtó :  D:");

  Scenario third = again;
  third.name = "korong/third-start";
  RunResult stopped = RunScenario(third);
  cd = CdRequests(stopped);
  ASSERT_FALSE(cd.empty());
  EXPECT_EQ(cd[0], "cd info 10 0100");
}

// A drive service that stops answering (stopped by a signal): the player's first request ends,
// in the client's time, as "not ready", and the disc wait shows; meanwhile a new service takes
// the stuck one's place and ends it, and the wait ends with the disc.
TEST(KorongProgram, AStuckDriveServiceIsNotReadyThenReplaced) {
  char pattern[] = "/tmp/kolibri-korong-stuck-XXXXXX";
  std::string runtime = mkdtemp(pattern);
  struct Removed {
    std::string path;
    ~Removed() { std::filesystem::remove_all(path); }
  } removed{runtime};
  // The disc lies beside the services, which outlive the runs.
  Scenario disc;
  AddDisc(&disc, TwelveSeconds());
  for (const auto& [name, bytes] : disc.files) {
    std::ofstream(runtime + "/" + name, std::ios::binary) << bytes;
  }
  std::string sheet = runtime + "/disc.cue", dir = runtime + "/kolibri-cd";
  // What the sanitizers find in the player and its services lands here, for the check below.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* old = std::getenv(name);
    saved.emplace_back(name, old ? old : "");
    std::string value =
        (old && *old ? std::string(old) + ":" : "") + "log_path=" + runtime + "/sanitizer";
    setenv(name, value.c_str(), 1);
  }

  pid_t first = fork();
  if (first == 0) {
    setsid();
    setenv("KOLIBRI_CD_IDLE", "2", 1);
    setenv("KOLIBRI_CD_CAPTURE", (runtime + "/capture.wav").c_str(), 1);
    std::string helper = std::string(KOLIBRI_ISSUE_DIR) + "/kolibri-cd";
    execl(helper.c_str(), "kolibri-cd", "--dir", dir.c_str(), "--disc", sheet.c_str(), nullptr);
    _exit(127);
  }
  // Once it answers, it is stopped.
  std::string status = std::string(KOLIBRI_ISSUE_DIR) + "/kolibri-cd --status --dir " + dir;
  bool answers = false;
  for (int i = 0; i < 500 && !answers; ++i) {
    answers = std::system((status + " >/dev/null").c_str()) == 0;
    if (!answers) usleep(20000);
  }
  ASSERT_TRUE(answers);
  kill(first, SIGSTOP);

  Scenario s = Player("stuck-service", "wait 60000\ntype 0\nkey Enter\n");
  s.env = {{"XDG_RUNTIME_DIR", runtime},
           {"KOLIBRI_CD", sheet},
           {"KOLIBRI_CD_CAPTURE", runtime + "/capture.wav"}};
  RunResult run = RunScenario(s);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  std::vector<std::string> cd = CdRequests(run);
  ASSERT_FALSE(cd.empty());
  EXPECT_EQ(cd.front(), "cd info 10 8102") << "not ready";
  EXPECT_NE(std::find(cd.begin(), cd.end(), "cd info 10 0100"), cd.end()) << "then the disc";
  std::vector<std::string> rows = Rows(ReadText(run.directory + "/end.txt"));
  EXPECT_EQ(At(rows[4], 37), "02: 00:01.00  Zene");
  EXPECT_EQ(Left(rows[6]), "A lejátszás megállítása.");
  // The stuck service was ended (and is reaped here, its parent).
  int waited = -1;
  EXPECT_EQ(waitpid(first, &waited, 0), first);
  // The replacement ends when idle; then nothing the sanitizers said may be left.
  bool gone = false;
  for (int i = 0; i < 2000 && !gone; ++i) {
    gone = !std::filesystem::exists(dir + "/drive");
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone);
  for (const auto& [name, value] : saved) {
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
    if (entry.path().filename().string().rfind("sanitizer", 0) == 0) {
      ADD_FAILURE() << "a sanitizer report: " << ReadText(entry.path().string());
    }
  }
}

TEST(KorongProgram, WithoutTheExtensionItSaysSoAndEndsOnAKey) {
  Scenario s;
  s.name = "korong/no-extension";
  s.program = "krg.prg";
  s.script = "wait 300\nkey x\n";
  s.env = {{"KOLIBRI_CD", "none"}};
  RunResult run = RunScenario(s);
  EXPECT_EQ(run.exitCode, 1);
  std::vector<std::string> rows = Rows(ReadText(run.directory + "/end.txt"));
  EXPECT_EQ(rows[1],
            "      Korong  v1.21  a  Kolibrimag részére                 (C) Bitpók, 1997.");
  EXPECT_EQ(rows[16], "CD-ROM meghajtó :  Nincs !");
  EXPECT_EQ(run.Find("cd "), -1);
  Dump d = LoadDump(run.dumpPath);
  ASSERT_TRUE(d.ok);
  // The green bar across the whole first row, black letters on it, green text below.
  EXPECT_EQ(d.At(0, 0), 0x00AA00u);
  EXPECT_EQ(d.At(639, 15), 0x00AA00u);
  int black = 0;
  for (int x = 48; x < 96; ++x) black += d.At(x, 8) == 0;
  EXPECT_GT(black, 0);
}

TEST(KorongProgram, FromTheMagazineAndBackToTheSamePage) {
  Scenario s;
  s.name = "korong/from-magazine";
  s.args = {"x"};
  s.script = std::string(kMenuUp) + "click 380 440\nwait 300\nclick 50 440\nwait 1500\n" +
             "shot back.png\n" + kQuit;
  s.files = {{"child-script.txt", "wait 500\nshot child.png\nkey x\n"}};
  s.env = {{"KOLIBRI_CD", "none"},
           {"KOLIBRI_CHILD_SCRIPT", "child-script.txt"},
           {"KOLIBRI_CHILD_TRACE", "child-trace.txt"}};
  RunResult run = RunScenario(s);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_GE(run.Find("exec krg.prg"), 0);
  std::string child = ReadText(run.directory + "/child-trace.txt");
  EXPECT_NE(child.find("exit 1"), std::string::npos) << child;
  std::vector<std::string> rows = Rows(ReadText(run.directory + "/child.txt"));
  EXPECT_EQ(rows[16], "CD-ROM meghajtó :  Nincs !");
  Dump back = LoadDump(run.directory + "/back.png");
  ASSERT_TRUE(back.ok);
  // Page 2: both arrows.
  EXPECT_EQ(back.At(250, 440), MekColour(IssueFile("alap2.mek"), 250, 440));
  EXPECT_EQ(back.At(380, 440), MekColour(IssueFile("alap2.mek"), 380, 440));
}

}  // namespace
