// The sample issue's music disc: composes and renders its tracks with a small synthesizer of
// our own, writes them as FLAC (44 100 Hz, 16 bits, stereo) beside a short MODE1/2352 data
// track, and writes the disc's CUE sheet.
//
//   mkmusic OUT_DIR      writes OUT_DIR/disc.cue, data.bin and NN-name.flac
//
// Everything is computed from the scores in songs/; the same build gives the same bytes.
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "issue/music/disc.h"
#include "issue/music/master.h"
#include "issue/music/songs.h"
#include "issue/music/synth.h"

namespace {

// Every track at the same loudness (EBU R 128, LUFS), its true peak at most -1 dBFS (our
// limiter aims at -1.2, which leaves room for a meter that interpolates otherwise).
constexpr double kLoudness = -14;
constexpr double kCeiling = -1.2;

bool WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(data, 1, size, f) != size) {
    std::fprintf(stderr, "mkmusic: cannot write %s\n", path.c_str());
    if (f) std::fclose(f);
    return false;
  }
  std::fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace music;
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkmusic OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);

  const std::span<const TrackDef> tracks = Tracks();
  const size_t count = tracks.size();
  std::vector<std::vector<int16_t>> audio(count);
  std::vector<int> failed(count, 0);
  std::vector<std::thread> workers;
  for (size_t i = 0; i < count; ++i) {
    workers.emplace_back([&, i] {
      const TrackDef& t = tracks[i];
      Song song(t.bpm);
      song.seed = static_cast<uint32_t>(i * 7919 + 1);
      size_t frames = 0;
      t.compose(song, &frames);
      Finish(song.mix, t.delayBeats * 60 / t.bpm, t.feedback, t.room, frames);
      Master(song.mix.left, song.mix.right, frames, kLoudness, kCeiling);
      // Two seconds of silence after each track but the last: the pause before the next.
      audio[i] = Quantise(song.mix.left, song.mix.right, frames, i + 1 < count ? 2.0 : 0.0);
      failed[i] = !WriteFlac(dir + "/" + t.file, audio[i]);
    });
  }
  for (auto& w : workers) w.join();
  for (size_t i = 0; i < count; ++i) {
    if (failed[i]) return 1;
  }

  const int dataSectors = 300;
  std::vector<std::string> files;
  std::vector<SheetTrack> sheet;
  for (const TrackDef& t : tracks) {
    files.push_back(t.file);
    sheet.push_back({t.file, t.title});
  }
  std::vector<uint8_t> data = DataTrack(dataSectors, files);
  if (!WriteFile(dir + "/data.bin", data.data(), data.size())) return 1;

  size_t total75 = dataSectors + 150;
  for (size_t i = 0; i < count; ++i) {
    size_t len75 = audio[i].size() / 2 / 588;
    std::printf("%02zu  %-20s %s\n", i + 2, tracks[i].title, Msf(len75).c_str());
    total75 += len75 + (i == 0 ? 150 : 0);
  }
  std::printf("lead-out at %s\n", Msf(total75).c_str());
  const std::string cue = CueSheet(sheet);
  return WriteFile(dir + "/disc.cue", cue.data(), cue.size()) ? 0 : 1;
}
