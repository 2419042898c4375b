// Sound files as a disc's audio: decoded to 44100 Hz stereo 16-bit frames and read by sector.
// The native build decodes with libsndfile (sound.cpp), the page with the browser's decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cd {

struct SoundFile {
  virtual ~SoundFile() = default;
  // 588-frame sectors from the file's start, the last one filled up with silence.
  virtual uint32_t Sectors() const = 0;
  // `count` sectors from `sector` as interleaved samples; silence past the end and where the
  // file is damaged. Reading on from where the last read ended costs no seek.
  virtual void Read(uint32_t sector, uint32_t count, int16_t* out) = 0;

  // What the reads so far met: stretches that could not be decoded (seconds of the file, from
  // and to), and how long the file's header says it is when it plays shorter.
  struct Damage {
    double from, to;
  };
  virtual std::vector<Damage> Damaged() const { return {}; }
  virtual double ClaimedSeconds() const { return 0; }
  virtual double PlayableSeconds() const { return 0; }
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
