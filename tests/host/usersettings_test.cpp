#include "host/core/usersettings.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/nonregular.h"

namespace {

TEST(UserSettings, FileValuesAndWhatMakesNoSense) {
  std::string warning;
  UserSettings s = ParseUserSettings(
      "# comment\n[window]\nscale = integer\r\nfullscreen=true\nvolume = 35\nmute = yes\n"
      "[other]\nscale = fill\n",
      &warning);
  EXPECT_EQ(s.scale, Scaling::Integer);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.volume, 35);
  EXPECT_TRUE(s.mute);
  EXPECT_EQ(warning, "");

  s = ParseUserSettings("[window]\nvolume = 140\nscale = huge\nfullscreen = true\n", &warning);
  EXPECT_EQ(s.volume, 80);
  EXPECT_EQ(s.scale, Scaling::Sharp);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_NE(warning.find("line 2: volume takes 0-100"), std::string::npos) << warning;
}

TEST(UserSettings, SavedSettingsComeBack) {
  char pattern[] = "/tmp/kolibri-config-XXXXXX";
  std::string folder = mkdtemp(pattern);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  UserSettings s;
  s.scale = Scaling::Fill;
  s.volume = 5;
  s.mute = true;
  ASSERT_EQ(SaveUserSettings(s), "");
  EXPECT_EQ(UserSettingsPath(), folder + "/kolibrimag/kolibrimag.ini");
  std::string warning;
  UserSettings back = LoadUserSettings(&warning);
  EXPECT_EQ(back.scale, Scaling::Fill);
  EXPECT_EQ(back.volume, 5);
  EXPECT_TRUE(back.mute);
  EXPECT_FALSE(back.fullscreen);
  EXPECT_EQ(warning, "");
  unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(folder);
}

// Something that is not a file in the place of the settings file, or of the new file written
// beside it, is neither read nor written nor replaced: the window starts with its defaults at
// once and says why, and the save says what is in the way and leaves it there.
TEST(UserSettings, WhatIsNotAFileInTheirPlaceIsLeftAlone) {
  for (const std::string& kind : NonRegularKinds()) {
    for (const char* suffix : {"", ".part"}) {
      char pattern[] = "/tmp/kolibri-config-XXXXXX";
      std::string folder = mkdtemp(pattern);
      setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
      std::filesystem::create_directories(folder + "/kolibrimag");
      std::string path = UserSettingsPath() + suffix;
      if (!MakeNonRegular(path, kind)) continue;  // no device nodes here
      SCOPED_TRACE(kind + " at " + path);
      std::string warning;
      UserSettings s = LoadUserSettings(&warning);
      EXPECT_EQ(s.scale, Scaling::Sharp);
      if (*suffix == 0) {
        EXPECT_EQ(warning.rfind(path + ": ", 0), 0u) << warning;
      }
      s.volume = 5;
      std::string error = SaveUserSettings(s);
      EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
      EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
      EXPECT_TRUE(StillNonRegular(path, kind));
      unsetenv("XDG_CONFIG_HOME");
      std::filesystem::remove_all(folder);
    }
  }
}

// A settings file of more than a few lines is not one: it is not read.
TEST(UserSettings, AnOversizedFileIsNotRead) {
  char pattern[] = "/tmp/kolibri-config-XXXXXX";
  std::string folder = mkdtemp(pattern);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  std::filesystem::create_directories(folder + "/kolibrimag");
  std::string text = "[window]\nvolume = 5\n";
  text.resize(65537, '#');
  std::ofstream(UserSettingsPath()) << text;
  std::string warning;
  EXPECT_EQ(LoadUserSettings(&warning).volume, 80);
  EXPECT_NE(warning.find("65537 bytes"), std::string::npos) << warning;
  unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(folder);
}

// The folder follows the XDG rules: a relative XDG_CONFIG_HOME is ignored, and without HOME the
// home comes from the password database.
TEST(UserSettings, TheFolderFollowsTheXdgRules) {
  const char* home = std::getenv("HOME");
  std::string savedHome = home ? home : "";
  passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  std::string passwdHome = entry->pw_dir;
  const struct {
    const char* config;  // XDG_CONFIG_HOME, or null for unset
    const char* home;    // HOME, or null for unset
    std::string folder;  // where the settings go
  } kCases[] = {
      {"/xdg/config", "/home/reader", "/xdg/config/kolibrimag"},
      {"relative/config", "/home/reader", "/home/reader/.config/kolibrimag"},
      {"", "/home/reader", "/home/reader/.config/kolibrimag"},
      {nullptr, "/home/reader", "/home/reader/.config/kolibrimag"},
      {nullptr, nullptr, passwdHome + "/.config/kolibrimag"},
      {"relative", "relative/home", passwdHome + "/.config/kolibrimag"},
  };
  for (const auto& c : kCases) {
    c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(UserSettingsPath(), c.folder + "/kolibrimag.ini")
        << (c.config ? c.config : "(unset)") << ", HOME " << (c.home ? c.home : "(unset)");
  }
  unsetenv("XDG_CONFIG_HOME");
  home ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
