#include "host/core/usersettings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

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

// A FIFO in the place of the settings file or of the one written beside it is neither read nor
// written: the window starts with its defaults at once, and the save says why it failed.
TEST(UserSettings, AFifoInTheirPlaceIsNotWaitedOn) {
  char pattern[] = "/tmp/kolibri-config-XXXXXX";
  std::string folder = mkdtemp(pattern);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  std::filesystem::create_directories(folder + "/kolibrimag");
  ASSERT_EQ(mkfifo(UserSettingsPath().c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((UserSettingsPath() + ".new").c_str(), 0644), 0);
  std::string warning;
  UserSettings s = LoadUserSettings(&warning);
  EXPECT_EQ(s.scale, Scaling::Sharp);
  EXPECT_EQ(warning, "");
  s.volume = 5;
  // Without a reader the open fails at once (ENXIO); with one, the FIFO is refused as such.
  EXPECT_EQ(SaveUserSettings(s).rfind("cannot write " + UserSettingsPath() + ".new: ", 0), 0u);
  unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(folder);
}

}  // namespace
