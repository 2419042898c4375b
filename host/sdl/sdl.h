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
};

// nullptr and a message when no window can be opened.
std::unique_ptr<Host> MakeSdlHost(const SdlOptions& options, std::string* error);
