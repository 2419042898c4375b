#include "platform/speaker.h"

#include "platform/machine.h"

namespace {
uint32_t sounding = 0;
}

void SpeakerTone(uint32_t hz) {
  if (hz == 0) {
    SpeakerSilence();
    return;
  }
  sounding = hz;
  NoteProgress();
  Trace("tone %u", hz);
  CurrentHost().Tone(hz);
}

void SpeakerSilence() {
  if (sounding == 0) return;
  sounding = 0;
  NoteProgress();
  Trace("silence");
  CurrentHost().Silence();
}

void SpeakerBiosBeep() {
  Trace("beep");
  CurrentHost().Beep(kBiosBeepHz, kBiosBeepMicros);
}

void ResetSpeaker() {
  sounding = 0;
}
