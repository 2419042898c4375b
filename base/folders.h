// The user's folders, as the XDG base directory rules name them: a variable that holds a
// relative path is ignored, and without HOME the home comes from the password database, never
// from a guess such as /tmp where another user could make the folders first.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace folders {

// The user's home: $HOME when it is an absolute path, else the home the password database gives
// the user; "" when there is neither.
inline std::string Home() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir || found->pw_dir[0] != '/') {
    return "";
  }
  return found->pw_dir;
}

// $NAME when it is an absolute path, else HOME/`inHome` ("" without a home): XDG_DATA_HOME with
// ".local/share", XDG_CONFIG_HOME with ".config".
inline std::string Xdg(const char* name, const char* inHome) {
  const char* value = std::getenv(name);
  if (value && value[0] == '/') return value;
  std::string home = Home();
  if (home.empty()) return "";
  return home + (home.back() == '/' ? "" : "/") + inHome;
}

}  // namespace folders
