// The CD-ROM drive a host gives its machine, as KOLIBRI_CD names it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cddrive/client.h"

// nullptr for KOLIBRI_CD=none (a PC without the extension). `clock` is the machine's, for a
// drive that runs inside the program (KOLIBRI_CD_LOCAL=1).
std::unique_ptr<cd::ChangerDrive> MakeHostDrive(std::function<uint64_t()> clock);

// Inserts a disc from outside the machine and tells the terminal when it cannot be read.
void InsertDisc(cd::ChangerDrive* drive, const std::string& source, const char* who);
