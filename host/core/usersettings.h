// The window's settings that last between runs: a small INI file under $XDG_CONFIG_HOME,
// written when the user changes them with the window's keys. KOLIBRI_* variables override it.
#pragma once

#include <string>

#include "host/core/settings.h"

struct UserSettings {
  Scaling scale = Scaling::Sharp;
  bool fullscreen = false;
  int volume = 80;  // percent
  bool mute = false;
};

// $XDG_CONFIG_HOME/kolibrimag/kolibrimag.ini (default ~/.config/...).
std::string UserSettingsPath();
// The settings in the file, defaults where it has none; a line that makes no sense is skipped
// and named in `warning`.
UserSettings ParseUserSettings(const std::string& text, std::string* warning);
UserSettings LoadUserSettings(std::string* warning);
std::string FormatUserSettings(const UserSettings& s);
// Writes the file whole (through a temporary beside it); returns "" or the error.
std::string SaveUserSettings(const UserSettings& s);
