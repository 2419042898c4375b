// The host of a companion that the magazine started in its window: the machine runs in real
// time in the companion's own process, and the magazine's window is its display, its keyboard,
// its mouse and its speaker (host/core/screenlink.h).
#pragma once

#include <memory>
#include <string>

#include "platform/face.h"

namespace cd {
struct ChangerDrive;
}

struct GuestOptions {
  int link = -1;                      // the window's end of the socket, inherited
  cd::ChangerDrive* drive = nullptr;  // the CD-ROM drive, nullptr for none
};

// nullptr and the reason when `link` is no window's link.
std::unique_ptr<Host> MakeGuestHost(const GuestOptions& options, std::string* error);
