// The window host: SDL2 window, keyboard, mouse and speaker sound, in real time.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

struct SdlOptions {
  std::string title;
  bool fill = false;  // scale to fill the window instead of whole multiples
};

// nullptr and a message when no window can be opened.
std::unique_ptr<Host> MakeSdlHost(const SdlOptions& options, std::string* error);
