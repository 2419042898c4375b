// The CD player run as the real program on the headless host, alone and from the magazine.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tests/scenarios/run.h"

namespace {

std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows = {""};
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  rows.resize(26);
  return rows;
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
            "      Korong  v1.21  a  Kolibrimag részére                 Szabad újrakiadás");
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
