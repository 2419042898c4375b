// The browser host (the WebAssembly build).
#pragma once

#include "platform/machine.h"

// Runs `program` on a virtual PC on the page's canvas; returns its exit code.
int RunInBrowser(void (*program)(), const MachineSettings& settings);
