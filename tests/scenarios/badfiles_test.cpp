// Broken copies of the sample issue: every file the shell reads missing, empty, cut in half, one
// byte short, too long, garbage, a directory, a FIFO or a symlink loop. The shell ends as the
// rules say (a probed file that cannot be opened does nothing, a checked one ends the program
// with its DOS error, a short exact read with 100), with a line naming the file, and never hangs;
// kmtool says what is wrong in one line and never aborts. kmtool's lines are collected in
// shots/badfiles/kmtool.txt.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/scenarios/run.h"

namespace fs = std::filesystem;

namespace {

enum Kind { kMissing, kEmpty, kHalf, kShort, kOversize, kGarbage, kDirectory, kFifo, kLoop };
constexpr const char* kKindNames[] = {"missing", "empty",     "half", "one byte short", "oversize",
                                      "garbage", "directory", "FIFO", "symlink loop"};
constexpr int kKinds = 9;

// How the shell uses a file: read exactly when it needs it (a failure ends the program), probed
// before a view (a file that cannot be opened does nothing), or read as far as it goes.
struct BadFile {
  const char* name;
  std::vector<std::string> args;
  std::string script;  // reaches the place where the file is read, then quits
  std::vector<std::string> env;
  int codes[kKinds];   // the exit code for each kind
  const char* kmtool;  // kmtool's reader of the file: "COMMAND FILE OUT", or "" for none
};

constexpr char kNextPage[] = "click 380 440\nwait 300\n";
const std::string kView = "wait 1500\nshot probe.png\nclick 300 300\nwait 1500\n";

std::string PcxRow(int row) {
  return std::string(kMenuUp) + kNextPage + kNextPage + "click 400 " +
         std::to_string(108 + 20 * (row - 1)) + "\n" + kView + kQuit;
}

const std::vector<BadFile>& Files() {
  //                             missing empty half short over garbage dir fifo loop
  static const int kChecked[] = {2, 100, 100, 100, 0, 0, 5, 5, 5};
  static const int kProbedExact[] = {0, 100, 100, 100, 0, 0, 0, 0, 0};
  static const int kPcx[] = {0, 100, 0, 0, 0, 0, 0, 0, 0};
  static const int kStore[] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  static const int kConfig[] = {0, 0, 0, 0, 0, 0, 5, 5, 5};
  auto codes = [](const int* c, BadFile f) {
    std::copy(c, c + kKinds, f.codes);
    return f;
  };
  const std::string intro = std::string("wait 17000\n") + kQuit;
  const std::string menu = std::string(kMenuUp) + kQuit;
  static const std::vector<BadFile> files = {
      codes(kChecked, {"napos.mek", {}, intro, {}, {}, "mek-png napos.mek out.png"}),
      codes(kChecked, {"alap2.mek", {}, intro, {}, {}, "mek-png alap2.mek out.png"}),
      codes(kChecked, {"kmlogo.mek", {}, intro, {}, {}, "mek-png kmlogo.mek out.png"}),
      codes(kChecked, {"tudhat.tad", {}, intro, {}, {}, "sprites-png tudhat.tad alap2.mek out"}),
      codes(kChecked, {"ejjel.mek", {"x"}, menu, {}, {}, "mek-png ejjel.mek out.png"}),
      codes(
          kChecked,
          {"fractal.pal",
           {"x"},
           std::string(kMenuUp) + kNextPage + kNextPage + kNextPage +
               "click 100 188\nwait 2000\npress right\nwait 100\nrelease right\nwait 500\n" + kQuit,
           {},
           {},
           ""}),
      codes(kProbedExact, {"garfield.mek",
                           {"x"},
                           std::string(kMenuUp) + kNextPage + "click 400 268\n" + kView + kQuit,
                           {},
                           {},
                           "mek-png garfield.mek out.png"}),
      codes(kStore, {"km06.tad",
                     {"x"},
                     std::string(kMenuUp) + "click 100 168\nwait 800\nshot probe.png\n" +
                         kNextPage + "click 150 440\nwait 500\n" + kQuit,
                     {},
                     {},
                     "store-extract km06.tad out"}),
      codes(kPcx, {"totalagr.pcx", {"x"}, PcxRow(6), {}, {}, "pcx-png totalagr.pcx out.png"}),
      codes(kPcx, {"eyeunivr.pcx", {"x"}, PcxRow(7), {}, {}, "pcx-png eyeunivr.pcx out.png"}),
      codes(kPcx, {"metal.pcx", {"x"}, PcxRow(8), {}, {}, "pcx-png metal.pcx out.png"}),
      codes(kPcx, {"evildick.pcx", {"x"}, PcxRow(9), {}, {}, "pcx-png evildick.pcx out.png"}),
      codes(kPcx, {"naga.pcx", {"x"}, PcxRow(10), {}, {}, "pcx-png naga.pcx out.png"}),
      codes(kPcx, {"painupgr.pcx", {"x"}, PcxRow(11), {}, {}, "pcx-png painupgr.pcx out.png"}),
      codes(kPcx, {"smok.pcx", {"x"}, PcxRow(12), {}, {}, "pcx-png smok.pcx out.png"}),
      codes(kPcx, {"riptide.pcx", {"x"}, PcxRow(13), {}, {}, "pcx-png riptide.pcx out.png"}),
      // Read only on a card without a VESA BIOS; the chipset menu comes when it cannot be
      // opened, and the answer cannot be stored in what is not a file.
      codes(kConfig, {"km.cfg",
                      {"x"},
                      std::string("wait 3000\ntype 1\n") + kMenuUp + kQuit,
                      {"KOLIBRI_VESA=0"},
                      {},
                      ""}),
  };
  return files;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The broken copy of `original` (the file's bytes in the sample issue) as scenario files: what
// to write and what to make by hand once the copy exists.
void Break(Kind kind, const std::string& original, Scenario* s, const std::string& name) {
  switch (kind) {
    case kMissing:
      s->remove.push_back(name);
      break;
    case kEmpty:
      s->files[name] = "";
      break;
    case kHalf:
      s->files[name] = original.substr(0, original.size() / 2);
      break;
    case kShort:
      s->files[name] = original.substr(0, original.size() - 1);
      break;
    case kOversize:
      s->files[name] = original + std::string(4096, '\x5A');
      break;
    case kGarbage: {
      std::string bytes(original.size(), 0);
      uint32_t state = 2166136261u;
      for (char& c : bytes) c = static_cast<char>((state = state * 16777619u ^ 0x9E) >> 13);
      s->files[name] = bytes;
      break;
    }
    case kDirectory:
      s->nonRegular[name] = "directory";
      break;
    case kFifo:
      s->nonRegular[name] = "fifo";
      break;
    case kLoop:
      s->nonRegular[name] = "loop";
      break;
  }
}

// kmtool's check and the file's own reader on the broken copy in `directory`: neither may
// abort, and every error is one line that names the file.
void Kmtool(const BadFile& f, Kind kind, const std::string& directory, std::ofstream& lines) {
  std::vector<std::string> commands = {std::string("check .")};
  if (*f.kmtool) commands.push_back(f.kmtool);
  for (const std::string& command : commands) {
    std::string shell = "cd '" + directory + "' && '" + KOLIBRI_KMTOOL + "' " + command +
                        " >kmtool.out 2>kmtool.err </dev/null";
    int status = std::system(shell.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    int code = WEXITSTATUS(status);
    EXPECT_TRUE(code == 0 || code == 1) << command << ": " << code;
    std::string err = Slurp(directory + "/kmtool.err");
    if (command == "check .") {
      // The check names what it finds on stdout, one line a file.
      std::string out = Slurp(directory + "/kmtool.out");
      EXPECT_EQ(err, "") << command;
      if (kind != kOversize && kind != kGarbage && kind != kMissing && code == 1) {
        EXPECT_NE(out.find(f.name), std::string::npos) << out;
      }
      std::string line;
      for (size_t at = out.find(std::string(" ") + f.name); at != std::string::npos;) {
        size_t begin = out.rfind('\n', at);
        begin = begin == std::string::npos ? 0 : begin + 1;
        line = out.substr(begin, out.find('\n', at) - begin);
        break;
      }
      lines << f.name << " " << kKindNames[kind] << ": check: " << (line.empty() ? "-" : line)
            << "\n";
      continue;
    }
    if (code == 1) {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << command << ": " << err;
      EXPECT_EQ(err.rfind("kmtool: ", 0), 0u) << err;
      EXPECT_NE(err.find(f.name), std::string::npos) << err;
    }
    lines << f.name << " " << kKindNames[kind] << ": " << command << ": "
          << (code == 0 ? "ok\n" : err);
  }
}

class BrokenIssue : public ::testing::TestWithParam<int> {};

TEST_P(BrokenIssue, EndsAsTheRulesSayWithALineNamingTheFile) {
  const BadFile& f = Files()[GetParam()];
  std::string original = Slurp(IssueFile(f.name));
  if (std::string(f.name) == "km.cfg") original = "1\r\n";
  std::string shots = std::string(KOLIBRI_SHOTS_DIR) + "/badfiles";
  fs::create_directories(shots);
  std::ofstream lines(shots + "/kmtool-" + f.name + ".txt");
  for (int k = 0; k < kKinds; ++k) {
    Kind kind = static_cast<Kind>(k);
    SCOPED_TRACE(std::string(f.name) + " " + kKindNames[k]);
    Scenario s;
    s.name = std::string("badfiles/") + f.name + "-" + std::to_string(k);
    s.args = f.args;
    s.script = f.script;
    for (const std::string& e : f.env) s.env[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
    if (std::string(f.name) == "km.cfg" && kind != kMissing) s.files["km.cfg"] = original;
    Break(kind, original, &s, f.name);
    RunResult run = RunScenario(s);
    const std::string& directory = run.directory;
    EXPECT_EQ(run.exitCode, f.codes[k]) << run.errors;
    if (f.codes[k] != 0) {
      EXPECT_NE(run.errors.find("run-time error " + std::to_string(f.codes[k])), std::string::npos)
          << run.errors;
      EXPECT_NE(run.errors.find(std::string("\"") + f.name + "\""), std::string::npos)
          << run.errors;
    } else {
      EXPECT_EQ(run.errors, "");
    }
    // A probe that fails leaves the menu as it was: the background picture stays around the
    // view's place.
    bool probed = std::string(f.name).find(".pcx") != std::string::npos ||
                  std::string(f.name) == "garfield.mek" || std::string(f.name) == "km06.tad";
    if (probed && kind != kEmpty && (kind == kMissing || kind >= kDirectory)) {
      Dump probe = LoadDump(directory + "/probe.png");
      ASSERT_TRUE(probe.ok);
      EXPECT_EQ(probe.At(2, 240), MekColour(IssueFile("alap2.mek"), 2, 240));
    }
    Kmtool(f, kind, directory, lines);
  }
}

std::string FileName(const ::testing::TestParamInfo<int>& info) {
  std::string name = Files()[info.param].name;
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryFile, BrokenIssue,
                         ::testing::Range(0, static_cast<int>(Files().size())), FileName);

}  // namespace
