// Switching the whole virtual PC on with a host attached.
#pragma once

#include "platform/machine.h"

void PowerOn(Host* host, const MachineSettings& settings);
void PowerOff();
