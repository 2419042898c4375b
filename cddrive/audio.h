// Where the drive's audio goes: the speakers through SDL, a WAV file, or nowhere.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace cd {

struct AudioOut {
  virtual ~AudioOut() = default;
  // 44100 Hz stereo 16-bit frames, in the order they play.
  virtual void Write(const int16_t* samples, size_t frames) = 0;
  // Drops what is queued and not yet heard (a STOP or a new PLAY).
  virtual void Drop() {}
  // How far ahead of the play position audio is handed over.
  virtual uint64_t LeadMicros() const { return 0; }
};

// The WAV file that receives what plays; nullptr and a reason when it cannot be written.
std::unique_ptr<AudioOut> OpenCapture(const std::string& path, std::string* error);
// The default audio device; nullptr and a reason when none opens.
std::unique_ptr<AudioOut> OpenSpeakers(std::string* error);
// Audio that goes nowhere.
std::unique_ptr<AudioOut> OpenSilence();

}  // namespace cd
