// The settings of the virtual PC and of the hosts from the KOLIBRI_* variables: one parser for
// every host, the page's included (its query sets the same variables). A value that makes no
// sense is refused with one line naming the setting and what it takes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/face.h"

// How the 4:3 screen fills the window: `Sharp` the largest whole multiple, then smoothly to fill
// with only the edges of whole pixels blended; `Integer` whole multiples only; `Fill` smoothly.
enum class Scaling { Sharp, Integer, Fill };
const char* ScalingName(Scaling s);
// False for a name that is not a scaling.
bool ParseScaling(const std::string& name, Scaling* s);

struct HostSettings {
  MachineSettings machine;
  bool headless = false;           // KOLIBRI_HOST=headless
  bool clockGiven = false;         // KOLIBRI_CLOCK named the start; else the host's own clock
  std::optional<bool> fullscreen;  // KOLIBRI_FULLSCREEN
  std::optional<Scaling> scale;    // KOLIBRI_SCALE
  bool sound = true;               // KOLIBRI_SOUND
  bool localDrive = false;         // KOLIBRI_CD_LOCAL
  uint64_t timeLimitMicros = 0;    // KOLIBRI_TIME_LIMIT, 0: the host's own
  std::string script, dump;        // KOLIBRI_SCRIPT, KOLIBRI_DUMP
  std::string disc;                // KOLIBRI_CD, empty: the issue's own disc
  uint64_t suspendTestMicros = 0;  // KOLIBRI_TEST_SUSPEND: how far SIGUSR1 moves the host clock
  int displayFd = -1;              // KOLIBRI_DISPLAY_FD: the window that started it
  // KOLIBRI_START_DIR: where the run was started, which the paths the user named (the script,
  // the dump, the trace, a script's shots) are relative to; empty: the current directory.
  std::string startDirectory;
};

// A variable's value, nullptr when it is unset or empty (std::getenv on either side).
using SettingLookup = const char* (*)(const char* name);
const char* EnvironmentSetting(const char* name);

// Reads every setting before anything starts; false with the one-line message in `*error`. The
// command tail is the program's words.
bool ReadHostSettings(SettingLookup lookup, int argc, char** argv, HostSettings* settings,
                      std::string* error);
// `path` as the user meant it: relative to the start directory when one is named.
std::string FromStartDirectory(const std::string& startDirectory, const std::string& path);
// The date and time of day from the computer's clock, for a machine whose clock was not named.
void TakeComputerClock(MachineSettings* settings);
