// The BIOS tick count, the calibrated delay, and the DOS date and time of day.
#pragma once

#include <cstdint>

constexpr uint32_t kTicksPerDay = 1573040;  // the BIOS count wraps to 0 at midnight

// The 32-bit tick count at 0040:006Ch, about 18.2 a second since midnight.
uint32_t BiosTicks();
// The run-time library's calibrated delay.
void Delay(uint16_t milliseconds);

struct DosDate {
  uint16_t year, month, day, dayOfWeek;  // day of week 0 = Sunday
};
struct DosTime {
  uint16_t hour, minute, second, hundredths;
};
// INT 21h AH=2Ah and AH=2Ch.
DosDate DosGetDate();
DosTime DosGetTime();

// Date and time now, without counting as a poll of the program.
void ReadClock(DosDate* date, DosTime* time);

void ResetClock();
