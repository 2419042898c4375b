// Sound files through libsndfile, made 44100 Hz stereo with libsamplerate where they differ.
#include "cddrive/sound.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "cddrive/disc.h"
#include "cddrive/soundlibs.h"

namespace cd {

namespace {

struct SndFile final : SoundFile {
  const SoundLibs* lib = nullptr;
  SNDFILE* file = nullptr;
  SF_INFO info{};
  SRC_STATE* resampler = nullptr;
  double ratio = 1;         // output frames per input frame
  uint64_t outPos = ~0ull;  // next output frame the resampler gives
  uint32_t sectors = 0;
  std::vector<float> in, stereo, outBuf;
  size_t inHeld = 0, inOffset = 0;  // stereo frames in `stereo` not yet taken, and where
  bool inEnded = false;

  int fd = -1;

  ~SndFile() override {
    if (resampler) lib->src_delete(resampler);
    if (file) lib->sf_close(file);
    if (fd >= 0) close(fd);
  }

  uint32_t Sectors() const override { return sectors; }

  // Reads up to `frames` frames as stereo floats into `dst`; returns the frames read.
  size_t ReadStereo(float* dst, size_t frames) {
    int ch = info.channels;
    in.resize(frames * static_cast<size_t>(ch));
    sf_count_t n = lib->sf_readf_float(file, in.data(), static_cast<sf_count_t>(frames));
    if (n <= 0) return 0;
    for (sf_count_t i = 0; i < n; ++i) {
      float l = in[static_cast<size_t>(i * ch)];
      float r = ch > 1 ? in[static_cast<size_t>(i * ch + 1)] : l;
      dst[2 * i] = l;
      dst[2 * i + 1] = r;
    }
    return static_cast<size_t>(n);
  }

  void Read(uint32_t sector, uint32_t count, int16_t* out) override {
    uint64_t want = static_cast<uint64_t>(sector) * kFramesPerSector;
    size_t frames = static_cast<size_t>(count) * kFramesPerSector;
    std::fill(out, out + frames * 2, int16_t{0});
    if (!resampler) {
      if (lib->sf_seek(file, static_cast<sf_count_t>(want), SEEK_SET) < 0) return;
      outBuf.resize(frames * 2);
      size_t n = ReadStereo(outBuf.data(), frames);
      for (size_t i = 0; i < n * 2; ++i) out[i] = SampleFromFloat(outBuf[i]);
      return;
    }
    if (want != outPos) {
      auto inFrame = static_cast<sf_count_t>(static_cast<double>(want) / ratio);
      if (lib->sf_seek(file, inFrame, SEEK_SET) < 0) return;
      lib->src_reset(resampler);
      inHeld = inOffset = 0;
      inEnded = false;
      outPos = want;
    }
    size_t done = 0;
    outBuf.resize(frames * 2);
    while (done < frames) {
      if (inHeld == 0 && !inEnded) {
        stereo.resize(4096 * 2);
        inHeld = ReadStereo(stereo.data(), 4096);
        inOffset = 0;
        if (inHeld == 0) inEnded = true;
      }
      SRC_DATA d{};
      d.data_in = stereo.data() + inOffset * 2;
      d.input_frames = static_cast<long>(inHeld);
      d.data_out = outBuf.data() + done * 2;
      d.output_frames = static_cast<long>(frames - done);
      d.src_ratio = ratio;
      d.end_of_input = inEnded ? 1 : 0;
      if (lib->src_process(resampler, &d) != 0) break;
      inHeld -= static_cast<size_t>(d.input_frames_used);
      inOffset += static_cast<size_t>(d.input_frames_used);
      done += static_cast<size_t>(d.output_frames_gen);
      if (inEnded && d.output_frames_gen == 0) break;
    }
    for (size_t i = 0; i < done * 2; ++i) out[i] = SampleFromFloat(outBuf[i]);
    outPos = want + frames;
  }
};

}  // namespace

std::unique_ptr<SoundFile> OpenSoundFile(const std::string& path, std::string* why) {
  auto snd = std::make_unique<SndFile>();
  snd->lib = OpenSoundLibs(why);
  if (!snd->lib) return nullptr;
  uint64_t size = 0;
  bool notFile = false;
  snd->fd = OpenRegularForReading(path, &size, &notFile);
  if (snd->fd < 0) {
    *why = notFile ? "not a file" : std::strerror(errno);
    return nullptr;
  }
  snd->file = snd->lib->sf_open_fd(snd->fd, SFM_READ, &snd->info, SF_FALSE);
  if (!snd->file) {
    *why = snd->lib->sf_strerror(nullptr);
    return nullptr;
  }
  if (snd->info.channels <= 0 || snd->info.samplerate <= 0) {
    *why = "no channels";
    return nullptr;
  }
  if (snd->info.samplerate != static_cast<int>(kSampleRate)) {
    int err = 0;
    snd->resampler = snd->lib->src_new(SRC_SINC_MEDIUM_QUALITY, 2, &err);
    if (!snd->resampler) {
      *why = "cannot convert the sample rate";
      return nullptr;
    }
    snd->ratio = static_cast<double>(kSampleRate) / snd->info.samplerate;
  }
  double frames = static_cast<double>(snd->info.frames) * snd->ratio;
  snd->sectors = static_cast<uint32_t>(
      std::min<double>(kMaxFileSectors, std::ceil(frames / kFramesPerSector)));
  return snd;
}

}  // namespace cd
