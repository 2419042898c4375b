// The browser host (the WebAssembly build).
#pragma once

#include <string>

#include "platform/face.h"

// A program the magazine starts by its file name, in the same module.
struct WebCompanion {
  const char* fileName;  // lower case
  void (*program)();
};

// Runs `program` on a virtual PC on the page's canvas; returns its exit code. A program start
// of one of `companions` runs it on the same machine and comes back when it ends, as on DOS.
// `disc` is what the CD-ROM drive holds, as KOLIBRI_CD names it ("none": no drive).
// A message for the reader on the page (a setting that makes no sense, a failure).
void ShowPageMessage(const std::string& text);

int RunInBrowser(void (*program)(), const MachineSettings& settings, const WebCompanion* companions,
                 int companionCount, const std::string& disc);
