// kmtool never aborts: a wrong command line is one usage line and exit code 2, and every input
// that is not a file (a directory, a FIFO, a device) is one line naming it and exit code 1,
// without waiting on it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/command.h"

namespace fs = std::filesystem;

namespace {

int Lines(const std::string& s) {
  return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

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

}  // namespace
