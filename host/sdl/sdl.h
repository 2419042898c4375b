// The window host: SDL2 window, keyboard, mouse and speaker sound, in real time.
#pragma once

#include <memory>
#include <string>

#include "host/core/usersettings.h"
#include "platform/face.h"

namespace cd {
struct ChangerDrive;
}

struct SdlOptions {
  std::string title;
  UserSettings user;                  // scaling, full screen, volume, mute
  bool sound = true;                  // false: no audio device at all
  cd::ChangerDrive* drive = nullptr;  // the CD-ROM drive, nullptr for none
  // For tests: SIGUSR1 puts the host's clock this far ahead, as a suspend does (0: no such test).
  uint64_t suspendTestMicros = 0;
};

// nullptr and a message when no window can be opened.
std::unique_ptr<Host> MakeSdlHost(const SdlOptions& options, std::string* error);
