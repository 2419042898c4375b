// Tiny discs for the drive's tests: a scratch directory and sound and BIN files whose samples
// tell which track and which place they come from.
#pragma once

#include <sndfile.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cddrive/disc.h"

struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    char pattern[] = "/tmp/kolibri-cd-test-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(path / name, std::ios::binary) << text;
  }
};

// The sample a test disc holds at stereo frame `i` of track `track`, channel `ch`.
inline int16_t TestSample(int track, uint64_t i, int ch) {
  return static_cast<int16_t>((track * 1000 + static_cast<int>(i % 997) * 3 + ch) & 0x3fff);
}

inline std::vector<int16_t> TrackSamples(int track, uint32_t sectors) {
  std::vector<int16_t> s(static_cast<size_t>(sectors) * cd::kSamplesPerSector);
  for (size_t i = 0; i < s.size() / 2; ++i) {
    s[2 * i] = TestSample(track, i, 0);
    s[2 * i + 1] = TestSample(track, i, 1);
  }
  return s;
}

// A sound file of `sectors` sectors' worth of track `track`'s samples (at 44100 Hz stereo).
inline void WriteSound(const std::string& path, int track, uint32_t sectors,
                       int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return;
  std::vector<int16_t> s = TrackSamples(track, sectors);
  sf_writef_short(f, s.data(), static_cast<sf_count_t>(s.size() / 2));
  sf_close(f);
}

// A sound file of other rate and channels: a slow sine, for the conversion path.
inline void WriteSine(const std::string& path, int rate, int channels, double seconds,
                      int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return;
  auto frames = static_cast<size_t>(rate * seconds);
  std::vector<int16_t> s(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      s[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
          static_cast<int16_t>(10000 * __builtin_sin(2 * 3.14159265 * 441 * i / rate));
    }
  }
  sf_writef_short(f, s.data(), static_cast<sf_count_t>(frames));
  sf_close(f);
}

// Raw sectors appended to a BIN file: audio samples of `track`, or data bytes.
inline void AppendBin(const std::string& path, int track, uint32_t sectors, int sectorBytes = 2352,
                      bool data = false) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (data) {
    std::string sector(static_cast<size_t>(sectorBytes), '\x55');
    for (uint32_t i = 0; i < sectors; ++i) out << sector;
    return;
  }
  std::vector<int16_t> s = TrackSamples(track, sectors);
  for (int16_t v : s) {
    auto u = static_cast<uint16_t>(v);
    out.put(static_cast<char>(u & 0xff));
    out.put(static_cast<char>(u >> 8));
  }
}

// A FLAC of 20 seconds of track 2's samples, damaged or cut short at 40 % of its bytes.
inline void DamagedFlacs(const ScratchDir& dir) {
  WriteSound(dir / "whole.flac", 2, 1500, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  std::ifstream in(dir / "whole.flac", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = bytes.size() * 4 / 10;
  dir.Write("cut.flac", bytes.substr(0, at));
  uint32_t noise = 12345;
  for (size_t i = at; i < at + bytes.size() / 50; ++i) {
    noise = noise * 1103515245 + 12345;
    bytes[i] = static_cast<char>(noise >> 16);
  }
  dir.Write("damaged.flac", bytes);
}
