// The launcher's folders for what the magazine writes, as the XDG base directory rules have
// them: a relative XDG_DATA_HOME is ignored, and without HOME the password database's home is
// used, or the launcher refuses with one line.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/scenarios/run.h"
#include "tests/support/command.h"

namespace fs = std::filesystem;

namespace {

// An issue folder whose shell only writes down the data folder the launcher gave it.
struct FakeIssue {
  std::string root, issue, log;
  FakeIssue() {
    char pattern[] = "/tmp/kolibri-launch-XXXXXX";
    root = mkdtemp(pattern);
    chmod(root.c_str(), 0755);
    // A name of its own, so that a home folder used for real holds nothing else of it.
    issue = root + "/issue-" + std::to_string(getpid());
    log = root + "/data.log";
    fs::create_directories(issue);
    std::ofstream(issue + "/kolibrimag")
        << "#!/bin/sh\nprintf '%s' \"$KOLIBRI_DATA\" > " + log + "\n";
    fs::permissions(issue + "/kolibrimag",
                    fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
  }
  ~FakeIssue() { fs::remove_all(root); }
  std::string Name() const { return fs::path(issue).filename().string(); }
};

// The launcher with `env` (NAME=VALUE words, or -u NAME to unset) in a folder of the test's.
CommandResult Launch(const FakeIssue& fake, const std::string& env,
                     const std::string& prefix = "") {
  return RunCommand("cd " + fake.root + " && " + prefix + " env -u KOLIBRI_DATA " + env + " " +
                    KOLIBRI_LAUNCHER + " --issue " + fake.issue);
}

TEST(Launcher, DataFolderFollowsTheXdgRules) {
  FakeIssue fake;
  passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  std::string passwdHome = entry->pw_dir;
  std::string home = fake.root + "/home", data = fake.root + "/data";
  const struct {
    std::string env;
    std::string base;  // the folder under which kolibrimag/ISSUE is made
  } kCases[] = {
      {"XDG_DATA_HOME=" + data + " HOME=" + home, data},
      {"XDG_DATA_HOME=relative/data HOME=" + home, home + "/.local/share"},
      {"XDG_DATA_HOME= HOME=" + home, home + "/.local/share"},
      {"-u XDG_DATA_HOME HOME=" + home, home + "/.local/share"},
      {"-u XDG_DATA_HOME HOME=relative/home", passwdHome + "/.local/share"},
      {"-u XDG_DATA_HOME -u HOME", passwdHome + "/.local/share"},
  };
  for (const auto& c : kCases) {
    fs::remove(fake.log);
    CommandResult r = Launch(fake, c.env);
    SCOPED_TRACE(c.env + ": " + r.output);
    EXPECT_EQ(r.status, 0);
    std::string folder = c.base + "/kolibrimag/" + fake.Name();
    EXPECT_EQ(ReadText(fake.log), folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(fake.root + "/relative"));
    if (c.base.rfind(passwdHome, 0) == 0) fs::remove_all(folder);
  }
}

TEST(Launcher, WithoutAnyHomeItRefusesInOneLine) {
  FakeIssue fake;
  // A user the password database does not know, and no HOME.
  CommandResult probe = RunCommand("setpriv --reuid=54321 --regid=54321 --clear-groups true");
  if (probe.status != 0) GTEST_SKIP() << "cannot run as another user here: " << probe.output;
  if (getpwuid(54321)) GTEST_SKIP() << "user 54321 exists here";
  CommandResult r = Launch(fake, "-u XDG_DATA_HOME -u HOME",
                           "setpriv --reuid=54321 --regid=54321 --clear-groups");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(r.output.rfind("kolibri: no home folder", 0), 0u) << r.output;
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  EXPECT_FALSE(fs::exists(fake.log));
  EXPECT_FALSE(fs::exists("/tmp/.local/share/kolibrimag/" + fake.Name()));
}

}  // namespace
