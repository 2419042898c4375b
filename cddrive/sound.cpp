// Sound files through libsndfile, made 44100 Hz stereo with libsamplerate where they differ.
#include "cddrive/sound.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "cddrive/disc.h"
#include "cddrive/soundlibs.h"

namespace cd {

namespace {

constexpr uint64_t kNowhere = ~0ull;

struct SndFile final : SoundFile {
  const SoundLibs* lib = nullptr;
  int fd = -1;
  SNDFILE* file = nullptr;
  SF_INFO info{};
  uint64_t claimed = 0;           // input frames, as the header gives them
  uint64_t playable = 0;          // input frames that can be read
  uint64_t inPos = 0;             // the input frame that the next decode gives
  uint64_t decoderAt = kNowhere;  // where the decoder stands; kNowhere: lost
  uint64_t silentUntil = 0;       // a damaged stretch from inPos up to here is silence
  std::vector<std::pair<uint64_t, uint64_t>> damage;  // input frames, from and to
  SRC_STATE* resampler = nullptr;
  double ratio = 1;         // output frames per input frame
  uint64_t outPos = ~0ull;  // next output frame the resampler gives
  uint32_t sectors = 0;
  bool sixteenBits = false;  // samples stored as 16 bits, read as they are
  std::vector<float> in, stereo, outBuf, probe;
  std::vector<int16_t> inShort;
  size_t inHeld = 0, inOffset = 0;  // stereo frames in `stereo` not yet taken, and where

  ~SndFile() override {
    if (resampler) lib->src_delete(resampler);
    if (file) lib->sf_close(file);
    if (fd >= 0) close(fd);
  }

  uint32_t Sectors() const override { return sectors; }

  std::vector<Damage> Damaged() const override {
    std::vector<Damage> d;
    for (const auto& [from, to] : damage) {
      d.push_back(
          {static_cast<double>(from) / info.samplerate, static_cast<double>(to) / info.samplerate});
    }
    return d;
  }
  double ClaimedSeconds() const override { return static_cast<double>(claimed) / info.samplerate; }
  double PlayableSeconds() const override {
    return static_cast<double>(playable) / info.samplerate;
  }

  // A fresh decoder at the file's start: one that lost its way does not find it again.
  bool Reopen() {
    if (file) lib->sf_close(file);
    file = nullptr;
    decoderAt = kNowhere;
    if (lseek(fd, 0, SEEK_SET) != 0) return false;
    SF_INFO fresh{};
    file = lib->sf_open_fd(fd, SFM_READ, &fresh, SF_FALSE);
    if (file) decoderAt = 0;
    return file != nullptr;
  }

  // Puts the decoder at `pos`; one that has lost its way is replaced by a fresh one first,
  // and so is one that cannot get there. The seek goes by the file's start: libsndfile's
  // Vorbis decoder, seeking on from where it stands, can land a few samples off, and from the
  // start it is exact.
  bool SeekTo(uint64_t pos, bool fresh = false) {
    auto at = static_cast<sf_count_t>(pos);
    if (!fresh && file && decoderAt != kNowhere && lib->sf_seek(file, 0, SEEK_SET) == 0 &&
        lib->sf_seek(file, at, SEEK_SET) == at) {
      decoderAt = pos;
      return true;
    }
    if (!Reopen() || lib->sf_seek(file, at, SEEK_SET) != at) {
      decoderAt = kNowhere;
      return false;
    }
    decoderAt = pos;
    return true;
  }

  // Reads up to `frames` frames as stereo into `dst` (floats, or 16-bit samples of a 16-bit
  // file, as they are stored); returns the frames read.
  template <typename T>
  size_t ReadStereo(T* dst, size_t frames) {
    int ch = info.channels;
    std::vector<T>& buffer = Buffer(dst);
    buffer.resize(frames * static_cast<size_t>(ch));
    sf_count_t n;
    if constexpr (std::is_same_v<T, float>) {
      n = lib->sf_readf_float(file, buffer.data(), static_cast<sf_count_t>(frames));
    } else {
      n = lib->sf_readf_short(file, buffer.data(), static_cast<sf_count_t>(frames));
    }
    if (n <= 0) return 0;
    if (ch == 2) {
      std::copy(buffer.begin(), buffer.begin() + n * 2, dst);
    } else {
      for (sf_count_t i = 0; i < n; ++i) {
        T l = buffer[static_cast<size_t>(i * ch)];
        T r = ch > 1 ? buffer[static_cast<size_t>(i * ch + 1)] : l;
        dst[2 * i] = l;
        dst[2 * i + 1] = r;
      }
    }
    decoderAt += static_cast<uint64_t>(n);
    return static_cast<size_t>(n);
  }
  std::vector<float>& Buffer(float*) { return in; }
  std::vector<int16_t>& Buffer(int16_t*) { return inShort; }

  // Whether a fresh decoder gets to `pos` and reads there.
  bool Readable(uint64_t pos) {
    probe.resize(kFramesPerSector * 2);
    return SeekTo(pos, true) && ReadStereo(probe.data(), kFramesPerSector) > 0;
  }

  // The length that plays: a file cut short (a broken download, a full disk) ends where its
  // frames do, not where its header says.
  void FindPlayableLength() {
    playable = claimed;
    uint64_t tail = claimed > 4096 ? claimed - 4096 : 0;
    probe.resize(4096 * 2);
    if (claimed == 0 ||
        (SeekTo(tail, true) && ReadStereo(probe.data(), claimed - tail) == claimed - tail)) {
      return;
    }
    if (!Readable(0)) {
      playable = 0;
      return;
    }
    uint64_t good = 0, bad = tail;
    while (bad - good > kFramesPerSector) {
      uint64_t middle = good + (bad - good) / 2;
      (Readable(middle) ? good : bad) = middle;
    }
    playable = good;
    if (!SeekTo(good, true)) return;
    while (size_t n = ReadStereo(probe.data(), 4096)) playable += n;
  }

  // After a read that stopped short at `from`: the first place after it where the decoder
  // finds its way again, with the stretch between read as silence.
  void Resync(uint64_t from) {
    const uint64_t grain = std::max<uint64_t>(kFramesPerSector, info.samplerate / 20);
    uint64_t bad = from, good = kNowhere;
    for (uint64_t step = grain; from + step < playable; step *= 2) {
      if (Readable(from + step)) {
        good = from + step;
        break;
      }
      bad = from + step;
    }
    if (good == kNowhere) {
      silentUntil = playable;
    } else {
      while (good - bad > grain) {
        uint64_t middle = bad + (good - bad) / 2;
        (Readable(middle) ? good : bad) = middle;
      }
      silentUntil = good;
    }
    damage.push_back({from, silentUntil});
  }

  // `frames` stereo frames from the input at inPos: silence past the end and in damage.
  template <typename T>
  void Decode(T* dst, size_t frames) {
    const uint64_t begin = inPos, end = begin + frames;
    while (inPos < end) {
      T* at = dst + 2 * (inPos - begin);
      if (inPos >= playable || inPos < silentUntil) {
        uint64_t until = std::min(end, inPos >= playable ? end : silentUntil);
        std::fill(at, at + 2 * (until - inPos), T{});
        inPos = until;
        continue;
      }
      if (decoderAt != inPos && !SeekTo(inPos)) {
        Resync(inPos);
        continue;
      }
      size_t want = static_cast<size_t>(std::min(end, playable) - inPos);
      size_t n = ReadStereo(at, want);
      if (n == want && lib->sf_error(file) == 0) {
        inPos += n;
        continue;
      }
      // The decoder met damage somewhere in there, and may have gone on past it out of step:
      // read the stretch again a sector at a time to find where the good audio ends.
      uint64_t good = inPos;
      if (SeekTo(inPos, true)) {
        while (good < inPos + want) {
          size_t piece =
              static_cast<size_t>(std::min<uint64_t>(kFramesPerSector, inPos + want - good));
          if (ReadStereo(dst + 2 * (good - begin), piece) < piece || lib->sf_error(file) != 0)
            break;
          good += piece;
        }
      }
      bool damaged = good < inPos + want;
      inPos = good;
      if (damaged) {
        decoderAt = kNowhere;
        Resync(good);
      }
    }
  }

  void Read(uint32_t sector, uint32_t count, int16_t* out) override {
    uint64_t want = static_cast<uint64_t>(sector) * kFramesPerSector;
    size_t frames = static_cast<size_t>(count) * kFramesPerSector;
    outBuf.resize(frames * 2);
    if (!resampler) {
      inPos = want;
      if (sixteenBits) {
        Decode(out, frames);
        return;
      }
      Decode(outBuf.data(), frames);
      for (size_t i = 0; i < frames * 2; ++i) out[i] = SampleFromFloat(outBuf[i]);
      return;
    }
    if (want != outPos) {
      inPos = static_cast<uint64_t>(static_cast<double>(want) / ratio);
      lib->src_reset(resampler);
      inHeld = inOffset = 0;
      outPos = want;
    }
    std::fill(outBuf.begin(), outBuf.end(), 0.0f);
    size_t done = 0;
    while (done < frames) {
      bool ended = inPos >= playable && inHeld == 0;
      if (inHeld == 0 && !ended) {
        constexpr size_t kBlock = 4096;
        stereo.resize(kBlock * 2);
        inHeld = static_cast<size_t>(std::min<uint64_t>(kBlock, playable - inPos));
        Decode(stereo.data(), inHeld);
        inOffset = 0;
      }
      SRC_DATA d{};
      d.data_in = stereo.data() + inOffset * 2;
      d.input_frames = static_cast<long>(inHeld);
      d.data_out = outBuf.data() + done * 2;
      d.output_frames = static_cast<long>(frames - done);
      d.src_ratio = ratio;
      d.end_of_input = ended ? 1 : 0;
      if (lib->src_process(resampler, &d) != 0) break;
      inHeld -= static_cast<size_t>(d.input_frames_used);
      inOffset += static_cast<size_t>(d.input_frames_used);
      done += static_cast<size_t>(d.output_frames_gen);
      if (ended && d.output_frames_gen == 0) break;
    }
    for (size_t i = 0; i < frames * 2; ++i) out[i] = SampleFromFloat(outBuf[i]);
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
  snd->decoderAt = 0;
  if (!snd->file) {
    *why = snd->lib->sf_strerror(nullptr);
    return nullptr;
  }
  if (snd->info.channels <= 0 || snd->info.samplerate <= 0) {
    *why = "no channels";
    return nullptr;
  }
  snd->sixteenBits = (snd->info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  if (snd->info.samplerate != static_cast<int>(kSampleRate)) {
    int err = 0;
    snd->resampler = snd->lib->src_new(SRC_SINC_MEDIUM_QUALITY, 2, &err);
    if (!snd->resampler) {
      *why = "cannot convert the sample rate";
      return nullptr;
    }
    snd->ratio = static_cast<double>(kSampleRate) / snd->info.samplerate;
  }
  snd->claimed = static_cast<uint64_t>(
      std::min<double>(static_cast<double>(std::max<sf_count_t>(snd->info.frames, 0)),
                       static_cast<double>(kMaxFileSectors) * kFramesPerSector / snd->ratio));
  snd->FindPlayableLength();
  double frames = static_cast<double>(snd->playable) * snd->ratio;
  snd->sectors = static_cast<uint32_t>(
      std::min<double>(kMaxFileSectors, std::ceil(frames / kFramesPerSector)));
  return snd;
}

}  // namespace cd
