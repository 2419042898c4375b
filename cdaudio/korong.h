// `korong`: the CD player. Shows the drive and the disc's tracks, asks for a track and plays the
// disc from it to its end, or stops the audio on "0".
#pragma once

#include <cstdint>

extern int32_t TotalTime;  // the tracks' lengths in hundredths of a minute's seconds

// The number conversion of the run-time library: 0 when the whole text is a number.
uint16_t ConvertNumber(const char* text, uint32_t length, int32_t* value);

void Korong();
