// The PC speaker: a square tone at a frequency, and silence.
#pragma once

#include <cstdint>

void SpeakerTone(uint32_t hz);
void SpeakerSilence();

// The BIOS's short beep, as its keyboard handler gives one for a key that finds the buffer full:
// 1760 Hz for 1/16 s over whatever the speaker sounds, which sounds on after it.
constexpr uint32_t kBiosBeepHz = 1760;
constexpr uint32_t kBiosBeepMicros = 62500;
void SpeakerBiosBeep();

// Power-on: the speaker is quiet.
void ResetSpeaker();
