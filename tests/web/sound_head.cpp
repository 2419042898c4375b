// The first sectors of a sound file as the native drive decodes them (libsndfile), for the
// page's test: raw interleaved 16-bit samples on standard output.
//
//   sound_head FILE SECTORS
//
// One read from the file's start: libsndfile's seek inside an Ogg Vorbis stream is not exact
// to the sample, its start is.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cddrive/disc.h"
#include "cddrive/sound.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sound_head FILE SECTORS\n");
    return 2;
  }
  char* end = nullptr;
  unsigned long sectors = std::strtoul(argv[2], &end, 10);
  if (*end || sectors == 0 || sectors > 75 * 60) {
    std::fprintf(stderr, "sound_head: %s: not a number of sectors up to a minute's\n", argv[2]);
    return 2;
  }
  std::string why;
  std::unique_ptr<cd::SoundFile> sound = cd::OpenSoundFile(argv[1], &why);
  if (!sound) {
    std::fprintf(stderr, "sound_head: %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  std::vector<int16_t> samples(sectors * cd::kSamplesPerSector);
  sound->Read(0, static_cast<uint32_t>(sectors), samples.data());
  return std::fwrite(samples.data(), 2, samples.size(), stdout) == samples.size() ? 0 : 1;
}
