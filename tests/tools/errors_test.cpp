// kmtool never aborts: a wrong command line is one usage line and exit code 2, and every input
// that is not a file (a directory, a FIFO, a device) is one line naming it and exit code 1,
// without waiting on it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/nonregular.h"

namespace fs = std::filesystem;

namespace {

int Lines(const std::string& s) {
  return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

// kmtool with the words given, ended by force if it waits: a hang shows as status 124.
CommandResult Kmtool(const std::string& words) {
  return RunCommand("timeout 60 " + std::string(KOLIBRI_KMTOOL) + " " + words + " </dev/null");
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Scratch {
  fs::path dir;
  explicit Scratch(const std::string& what)
      : dir(fs::temp_directory_path() /
            ("kolibri-kmtool-" + what + "-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() { fs::remove_all(dir); }
  std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

TEST(KmtoolErrors, AWrongCommandLineIsOneUsageLineAndCode2) {
  for (const char* command :
       {"check", "mek", "mek-png", "sprites", "sprites-png", "pcx", "pcx-png", "pic", "pic-png",
        "font", "store-build", "store-extract", "store-key", "disc"}) {
    CommandResult r = RunCommand(std::string(KOLIBRI_KMTOOL) + " " + command + " a b c d e f g h");
    EXPECT_EQ(r.status, 2) << command << ": " << r.output;
    EXPECT_EQ(r.output.rfind("kmtool: usage: kmtool ", 0), 0u) << r.output;
    EXPECT_EQ(Lines(r.output), 1) << r.output;
  }
}

// The help names every command in lines a terminal shows whole, with no blanks at their ends;
// the version is one line.
TEST(KmtoolErrors, HelpAndVersion) {
  CommandResult help = Kmtool("--help");
  EXPECT_EQ(help.status, 0);
  std::istringstream lines(help.output);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_TRUE(line.empty() || line.back() != ' ') << "'" << line << "'";
  }
  for (const char* command : {"check ISSUE_DIR", "disc [--libcdio]", "store-key STORE.tad"}) {
    EXPECT_NE(help.output.find(std::string("\n  ") + command), std::string::npos) << command;
  }
  CommandResult version = Kmtool("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("kmtool (Kolibrimag 06) ", 0), 0u) << version.output;
  EXPECT_EQ(Lines(version.output), 1) << version.output;
}

TEST(KmtoolErrors, WhatIsNotAFileIsOneLineAndCode1) {
  fs::path dir = fs::temp_directory_path() / ("kolibri-kmtool-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  for (const std::string input : {"folder", "pipe", "/dev/zero"}) {
    std::string in = input[0] == '/' ? input : (dir / input).string();
    std::string out = (dir / "out").string();
    for (const std::string& words :
         {"mek " + in + " " + out, "mek-png " + in + " " + out, "pcx " + in + " " + out,
          "pcx-png " + in + " " + out, "pic " + in + " " + out, "pic-png " + in + " " + out,
          "store-extract " + in + " " + out, "store-key " + in + " " + out,
          "sprites-png " + in + " " + in + " " + out}) {
      CommandResult r = RunCommand(std::string(KOLIBRI_KMTOOL) + " " + words);
      EXPECT_EQ(r.status, 1) << words << ": " << r.output;
      EXPECT_EQ(Lines(r.output), 1) << words << ": " << r.output;
      EXPECT_NE(r.output.find(in + ": "), std::string::npos) << words << ": " << r.output;
    }
  }
  fs::remove_all(dir);
}

// Every reader on an empty input, on its first half and on all but its last byte: one line
// that names the input and exit code 1 where the file cannot be what the command reads.
TEST(KmtoolErrors, EmptyOrCutInputsAreOneLineAndCode1) {
  Scratch dir("cut");
  std::string issue = KOLIBRI_ISSUE_DIR;
  ASSERT_EQ(Kmtool("mek-png " + issue + "/alap2.mek " + (dir / "mek.png")).status, 0);
  ASSERT_EQ(Kmtool("pic-png " + issue + "/Cicl256.pic " + (dir / "pic.png")).status, 0);
  ASSERT_EQ(Kmtool("pcx-png " + issue + "/metal.pcx " + (dir / "pcx.png")).status, 0);
  const std::string out = dir / "out";
  const struct {
    std::string source;  // the good file that is cut
    std::string words;   // IN stands for the cut copy
    bool shortFails;     // whether all but the last byte is refused too
  } kCases[] = {
      {issue + "/alap2.mek", "mek-png IN " + out, true},
      {issue + "/metal.pcx", "pcx-png IN " + out, true},
      {issue + "/Cicl256.pic", "pic-png IN " + out, true},
      {issue + "/tudhat.tad", "sprites-png IN " + issue + "/alap2.mek " + out, true},
      {issue + "/alap2.mek", "sprites-png " + issue + "/tudhat.tad IN " + out, true},
      {issue + "/cd/disc.cue", "disc IN", false},
      // A PNG without its last byte still has its pixels.
      {dir / "mek.png", "mek IN " + out, false},
      {dir / "pcx.png", "pcx IN " + out, false},
      {dir / "pic.png", "pic IN " + out, false},
  };
  for (const auto& c : kCases) {
    std::string whole = Slurp(c.source);
    ASSERT_GT(whole.size(), 2u) << c.source;
    const struct {
      const char* kind;
      size_t size;
      bool fails;
    } kCuts[] = {{"empty", 0, true},
                 {"half", whole.size() / 2, true},
                 {"one byte short", whole.size() - 1, c.shortFails}};
    for (const auto& cut : kCuts) {
      std::string in = dir / ("in" + fs::path(c.source).extension().string());
      Spit(in, whole.substr(0, cut.size));
      std::string words = c.words;
      words.replace(words.find("IN"), 2, in);
      CommandResult r = Kmtool(words);
      SCOPED_TRACE(words + " (" + cut.kind + "): " + r.output);
      if (!cut.fails) {
        EXPECT_NE(r.status, 124);
        continue;
      }
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(Lines(r.output), 1);
      EXPECT_NE(r.output.find(fs::path(in).filename().string() + ":"), std::string::npos);
    }
  }
}

// Every kind of output kmtool writes, with OUT for the file written (for the commands that
// write into a folder, a file of that folder). The inputs are made in `dir` first.
std::vector<std::string> OutputCommands(const Scratch& dir) {
  std::string issue = KOLIBRI_ISSUE_DIR;
  EXPECT_EQ(Kmtool("mek-png " + issue + "/alap2.mek " + (dir / "mek.png")).status, 0);
  EXPECT_EQ(Kmtool("pic-png " + issue + "/Cicl256.pic " + (dir / "pic.png")).status, 0);
  EXPECT_EQ(Kmtool("pcx-png " + issue + "/metal.pcx " + (dir / "pcx.png")).status, 0);
  EXPECT_EQ(
      Kmtool("sprites-png " + issue + "/tudhat.tad " + issue + "/alap2.mek " + (dir / "sprites"))
          .status,
      0);
  std::string sprites;
  for (int i = 1; i <= 6; ++i)
    sprites += " " + (dir / "sprites") + "/sprite" + std::to_string(i) + ".png";
  return {"font text OUT",
          "mek-png " + issue + "/alap2.mek OUT",
          "mek " + (dir / "mek.png") + " OUT",
          "pic-png " + issue + "/Cicl256.pic OUT",
          "pic " + (dir / "pic.png") + " OUT",
          "pcx-png " + issue + "/metal.pcx OUT",
          "pcx " + (dir / "pcx.png") + " OUT",
          "sprites OUT" + sprites,
          "sprites-png " + issue + "/tudhat.tad " + issue + "/alap2.mek DIR sprite3.png",
          "store-build " + std::string(KOLIBRI_ARTICLES_DIR) + " OUT",
          "store-extract " + issue + "/km06.tad DIR be.txt",
          "store-key " + issue + "/km06.tad OUT"};
}

// The command line of `command` with its output at `out`: "DIR NAME" stands for the folder
// that holds `out`, named NAME there.
std::string WithOutput(std::string command, const std::string& out) {
  if (size_t at = command.find(" DIR "); at != std::string::npos) {
    command.replace(at, std::string::npos, " " + fs::path(out).parent_path().string());
  } else {
    command.replace(command.find("OUT"), 3, out);
  }
  return command;
}

std::string OutputName(const std::string& command) {
  size_t at = command.find(" DIR ");
  return at == std::string::npos ? "out" : command.substr(at + 5);
}

// Each output refuses a thing of each `kinds` in its place with one line naming it, leaves it
// as it was and leaves nothing beside it; nothing waits.
void OutputsRefuse(const std::vector<std::string>& kinds) {
  Scratch dir("out");
  for (const std::string& command : OutputCommands(dir)) {
    for (const std::string& kind : kinds) {
      fs::remove_all(dir / "target");
      fs::create_directories(dir / "target");
      std::string out = dir / ("target/" + OutputName(command));
      ASSERT_TRUE(MakeNonRegular(out, kind)) << kind;
      std::string words = WithOutput(command, out);
      CommandResult r = Kmtool(words);
      SCOPED_TRACE(words + " (" + kind + "): " + r.output);
      // One error line (store-key has told what it found before it writes).
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(Lines(r.output) - (command.rfind("store-key", 0) == 0), 1);
      EXPECT_NE(r.output.find("kmtool: " + out + ": "), std::string::npos);
      EXPECT_TRUE(StillNonRegular(out, kind));
      EXPECT_FALSE(fs::exists(fs::symlink_status(out + ".part")));
    }
  }
}

TEST(KmtoolErrors, OutputsNeverReplaceWhatIsNotAFile) {
  std::vector<std::string> kinds;
  for (const std::string& kind : NonRegularKinds()) {
    if (kind != "device") kinds.push_back(kind);
  }
  OutputsRefuse(kinds);
}

// A device node of the test's own, which root could otherwise delete by writing over it.
TEST(KmtoolErrors, OutputsNeverReplaceADeviceNode) {
  Scratch dir("node");
  if (!MakeNonRegular(dir / "probe", "device")) GTEST_SKIP() << "this system makes no device nodes";
  OutputsRefuse({"device"});
}

// What may be replaced is: a regular file or a link to nothing; a link to a regular file is
// replaced by the new file and the file it named stays.
TEST(KmtoolErrors, OutputsReplaceFilesAndDanglingLinks) {
  Scratch dir("replace");
  Spit(dir / "named", "named");
  for (const std::string& command : OutputCommands(dir)) {
    for (const char* kind : {"file", "dangling", "link"}) {
      fs::remove_all(dir / "target");
      fs::create_directories(dir / "target");
      std::string out = dir / ("target/" + OutputName(command));
      if (std::string(kind) == "file") Spit(out, "old");
      if (std::string(kind) == "dangling") fs::create_symlink(dir / "nothing", out);
      if (std::string(kind) == "link") fs::create_symlink(dir / "named", out);
      std::string words = WithOutput(command, out);
      CommandResult r = Kmtool(words);
      SCOPED_TRACE(words + " (" + kind + "): " + r.output);
      EXPECT_EQ(r.status, 0);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
      EXPECT_GT(fs::file_size(out), 3u);
      EXPECT_FALSE(fs::exists(fs::symlink_status(out + ".part")));
    }
  }
  EXPECT_EQ(Slurp(dir / "named"), "named");
}

// store-build's folder missing or not a folder, and an article source larger than any article
// can be, are one line each; nothing reads the source's megabytes.
TEST(KmtoolErrors, StoreBuildSaysInOneLineWhatIsWrongWithItsFolder) {
  Scratch dir("store");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  Spit(dir / "file", "x");
  for (const char* name : {"none", "pipe", "file"}) {
    CommandResult r = Kmtool("store-build " + (dir / name) + " " + (dir / "out.tad"));
    EXPECT_EQ(r.status, 1) << name << ": " << r.output;
    EXPECT_EQ(Lines(r.output), 1) << name << ": " << r.output;
    EXPECT_NE(r.output.find(dir / name), std::string::npos) << r.output;
  }
  fs::create_directories(dir / "articles");
  fs::copy(KOLIBRI_ARTICLES_DIR, dir / "articles", fs::copy_options::recursive);
  fs::resize_file(dir / "articles/be.txt", size_t{64} << 20);
  CommandResult r = Kmtool("store-build " + (dir / "articles") + " " + (dir / "out.tad"));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(Lines(r.output), 1) << r.output;
  EXPECT_NE(r.output.find("be.txt: 67108864 bytes"), std::string::npos) << r.output;
}

// Bytes of a broken file quoted in a message cannot break the line or reach the terminal as
// control codes.
TEST(KmtoolErrors, ControlBytesInAMessageShowAsQuestionMarks) {
  Scratch dir("control");
  Spit(dir / "disc.cue", "\x1b[2J\x01\rX\x7f FILE\n");
  CommandResult r = Kmtool("disc " + (dir / "disc.cue"));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(Lines(r.output), 1) << r.output;
  EXPECT_EQ(std::count_if(r.output.begin(), r.output.end() - 1,
                          [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }),
            0)
      << r.output;
}

// store-key on bytes that are no article store: no constant is made up, exit code 1.
TEST(KmtoolErrors, StoreKeyOnBytesThatAreNoStoreSaysSoWithCode1) {
  Scratch dir("key");
  std::string noise(100000, 0);
  uint32_t state = 99;
  for (char& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
  Spit(dir / "noise.tad", noise);
  CommandResult r = Kmtool("store-key " + (dir / "noise.tad") + " " + (dir / "out.tad"));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(Lines(r.output), 1) << r.output;
  EXPECT_NE(r.output.find("noise.tad: no constant fits"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(dir / "out.tad"));
}

}  // namespace
