// The BIOS tick count, the calibrated delay, and the DOS date and time of day.
#pragma once

#include <cstdint>

#include "platform/face.h"

constexpr uint32_t kTicksPerDay = 1573040;  // the BIOS count wraps to 0 at midnight

// The 32-bit tick count at 0040:006Ch, about 18.2 a second since midnight.
uint32_t BiosTicks();
// The run-time library's calibrated delay.
void Delay(uint16_t milliseconds);

// INT 21h AH=2Ah and AH=2Ch.
DosDate DosGetDate();
DosTime DosGetTime();

void ResetClock();
