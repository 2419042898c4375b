// Sound files as a disc's audio: decoded to 44100 Hz stereo 16-bit frames and read by sector.
// The native build decodes with libsndfile (sound.cpp), the page with the browser's decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace cd {

struct SoundFile {
  virtual ~SoundFile() = default;
  // 588-frame sectors from the file's start, the last one filled up with silence.
  virtual uint32_t Sectors() const = 0;
  // `count` sectors from `sector` as interleaved samples; silence past the end.
  virtual void Read(uint32_t sector, uint32_t count, int16_t* out) = 0;
};

// The file at `path` as sound; nullptr and the reason when it is none.
std::unique_ptr<SoundFile> OpenSoundFile(const std::string& path, std::string* why);

// A decoder's sample in -1..1 as a 16-bit one, rounded to the nearest.
inline int16_t SampleFromFloat(float v) {
  float s = v * 32768.0f;
  if (s > 32767.0f) return 32767;
  if (s < -32768.0f) return -32768;
  return static_cast<int16_t>(s < 0 ? s - 0.5f : s + 0.5f);
}

}  // namespace cd
