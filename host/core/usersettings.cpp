#include "host/core/usersettings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/folders.h"
#include "base/output.h"
#include "host/core/files.h"

namespace {

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool ParseBool(const std::string& v, bool* out) {
  if (v == "true" || v == "1" || v == "yes" || v == "on") {
    *out = true;
  } else if (v == "false" || v == "0" || v == "no" || v == "off") {
    *out = false;
  } else {
    return false;
  }
  return true;
}

// "" when the user has no home to keep it in.
std::string ConfigFolder() {
  std::string config = folders::Xdg("XDG_CONFIG_HOME", ".config");
  return config.empty() ? "" : config + "/kolibrimag";
}

}  // namespace

std::string UserSettingsPath() {
  std::string folder = ConfigFolder();
  return folder.empty() ? "" : folder + "/kolibrimag.ini";
}

UserSettings ParseUserSettings(const std::string& text, std::string* warning) {
  UserSettings s;
  std::istringstream in(text);
  std::string line, section;
  int number = 0;
  auto warn = [&](const std::string& what) {
    if (warning && warning->empty()) {
      *warning = UserSettingsPath() + " line " + std::to_string(number) + ": " + what;
    }
  };
  while (std::getline(in, line)) {
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      warn("not a setting");
      continue;
    }
    std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (section != "window") continue;
    if (key == "scale") {
      if (!ParseScaling(value, &s.scale)) warn("scale takes sharp, integer or fill");
    } else if (key == "fullscreen") {
      if (!ParseBool(value, &s.fullscreen)) warn("fullscreen takes true or false");
    } else if (key == "mute") {
      if (!ParseBool(value, &s.mute)) warn("mute takes true or false");
    } else if (key == "volume") {
      char* end = nullptr;
      long v = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end || v < 0 || v > 100) {
        warn("volume takes 0-100");
      } else {
        s.volume = static_cast<int>(v);
      }
    }
  }
  return s;
}

UserSettings LoadUserSettings(std::string* warning) {
  // Only a regular file is read: a FIFO in its place would hold the window's start for ever. A
  // settings file is a few lines; one of more than 64 KiB is not one.
  std::string path = UserSettingsPath(), text;
  if (path.empty()) return UserSettings{};
  std::string problem = ReadRegularFile(path, 65536, &text);
  if (!problem.empty()) {
    struct stat st;
    if (warning && lstat(path.c_str(), &st) == 0) *warning = path + ": " + problem + "; not read";
    return UserSettings{};
  }
  return ParseUserSettings(text, warning);
}

std::string FormatUserSettings(const UserSettings& s) {
  std::string text =
      "# Kolibrimag 06: the window's settings, written when they are changed with its keys.\n"
      "[window]\n";
  text += std::string("scale = ") + ScalingName(s.scale) + "\n";
  text += std::string("fullscreen = ") + (s.fullscreen ? "true" : "false") + "\n";
  text += "volume = " + std::to_string(s.volume) + "\n";
  text += std::string("mute = ") + (s.mute ? "true" : "false") + "\n";
  return text;
}

std::string SaveUserSettings(const UserSettings& s) {
  std::string folder = ConfigFolder();
  if (folder.empty()) return "no home folder to keep the settings in (HOME is not set)";
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == '/') {
      std::string part = folder.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
        return "cannot create " + part + ": " + std::strerror(errno);
      }
    }
  }
  std::string text = FormatUserSettings(s);
  return output::WriteWhole(UserSettingsPath(), text.data(), text.size(), true);
}
