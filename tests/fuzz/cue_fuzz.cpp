// CUE sheets on any bytes: parsed, laid out over a few files beside the sheet (a BIN, a WAVE,
// names in other cases) and read from each track's start; refused with a line, never a crash.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cddrive/cue.h"
#include "cddrive/disc.h"
#include "tests/fuzz/harness.h"

namespace {

// A 44-byte WAV header for `frames` stereo 16-bit frames at `rate`, then the samples.
std::vector<uint8_t> Wav(uint32_t frames, uint32_t rate) {
  std::vector<uint8_t> w = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                            ' ', 16,  0,   0,   0,  1, 0,   2,   0,   0,   0,   0,   0,   0,   0,
                            0,   0,   4,   0,   16, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) w[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(4, 36 + frames * 4);
  put(24, rate);
  put(28, rate * 4);
  put(40, frames * 4);
  for (uint32_t i = 0; i < frames * 4; ++i) w.push_back(static_cast<uint8_t>(i * 7));
  return w;
}

void Setup() {
  EnterScratchDirectory();
  WriteFile("a.bin", std::vector<uint8_t>(2352 * 300, 0x11));
  WriteFile("Track.WAV", Wav(588 * 200, 44100));
  WriteFile("low.wav", Wav(22050, 22050));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  std::string text(reinterpret_cast<const char*>(data), size);
  cd::CueSheet sheet;
  cd::CueError error;
  bool parsed = cd::ParseCue(text, &sheet, &error);
  if (!parsed && error.reason.empty()) std::abort();
  if (!parsed) return 0;
  WriteFile("disc.cue", std::vector<uint8_t>(data, data + size));
  std::string message;
  std::unique_ptr<cd::Disc> disc = cd::OpenCueDisc("disc.cue", &message);
  if (!disc) {
    if (message.empty()) std::abort();
    return 0;
  }
  const CdDiscInfo& toc = disc->toc;
  if (toc.first < 1 || toc.last > kCdMaxTracks || toc.first > toc.last) std::abort();
  std::vector<int16_t> audio(4 * cd::kSamplesPerSector);
  for (int t = toc.first; t <= toc.last; ++t) {
    uint32_t end = t == toc.last ? toc.leadOut : toc.tracks[t + 1].start;
    if (toc.tracks[t].start < 150 || end < toc.tracks[t].start) std::abort();
    disc->ReadAudio(toc.tracks[t].start, 4, audio.data());
  }
  disc->ReadAudio(toc.leadOut - 2, 4, audio.data());
  return 0;
}
