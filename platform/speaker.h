// The PC speaker: a square tone at a frequency, and silence.
#pragma once

#include <cstdint>

void SpeakerTone(uint32_t hz);
void SpeakerSilence();

// Power-on: the speaker is quiet.
void ResetSpeaker();
